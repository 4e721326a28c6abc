#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace Engine {

/// Easing curves of tweens (the usual Penner set). Values run 0, 1, 2, ... so
/// data can name them.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InSine,
    OutSine,
    InOutSine,
};

/// What a looping tween does at the end of each pass.
enum class LoopType {
    Restart,  ///< jump back to the start values and play forward again
    Yoyo,     ///< play backward on every second pass
};

template <>
struct EnumNames<Ease> {
    static constexpr std::string_view values[] = {"Linear",   "InQuad",     "OutQuad",  "InOutQuad", "InCubic",
                                                  "OutCubic", "InOutCubic", "InBack",   "OutBack",   "InOutBack",
                                                  "InSine",   "OutSine",    "InOutSine"};
};

template <>
struct EnumNames<LoopType> {
    static constexpr std::string_view values[] = {"Restart", "Yoyo"};
};

}  // namespace Engine
