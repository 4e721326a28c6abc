#pragma once
#include "levels/core/ModeRules.h"

/// Draw levels: points made from the level's markers, won by one stroke
/// through every point whose ends lie close enough.
class DrawMode {
public:
    static ModeRules Rules();
};
