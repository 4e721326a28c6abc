/*
 * Keeps the current host as a plain pointer that this code never deletes.
 */
#include "levels/core/LevelHost.h"

namespace {
LevelHost* current = nullptr;
}  // namespace

LevelHost* LevelHost::Instance() { return current; }
void LevelHost::SetInstance(LevelHost* host) { current = host; }
void LevelHost::ClearInstance(const LevelHost* host) {
    // An old host cleared after its successor was set leaves the successor in place.
    if (current == host) current = nullptr;
}
