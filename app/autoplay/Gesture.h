#pragma once
#include <vector>

#include "engine/math/Vector2.h"

/// One touch as a player makes it: the finger goes down at the first
/// position, is at each further position for one frame, and is lifted in
/// the frame after the last one. Positions are screen pixels of the
/// 720x1280 portrait frame (origin top-left, y down).
struct Gesture {
    std::vector<Engine::Vector2> frames;
    /// Game seconds to wait after the release before the next gesture (or,
    /// after the last one, before the level counts as not solved by them).
    float settleSeconds = 0.2f;
};
