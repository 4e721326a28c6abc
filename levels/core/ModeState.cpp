/*
 * Hands out state slot numbers from one shared counter, starting at zero.
 */
#include "levels/core/ModeState.h"

std::size_t ModeState::NextSlot() {
    static std::size_t next = 0;
    return next++;
}
