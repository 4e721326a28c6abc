#pragma once
#include "levels/core/ModeRules.h"

/// X-ray levels: the item hidden inside one of the containers, won the
/// moment the X-ray glass finds it.
class XrayMode {
public:
    static ModeRules Rules();
};
