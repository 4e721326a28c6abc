#pragma once
#include "levels/core/ModeRules.h"

/// Search levels: hidden items found under the magnifier fly into a row of
/// slots; the level is won when the last found item arrives.
class SearchMode {
public:
    static ModeRules Rules();
};
