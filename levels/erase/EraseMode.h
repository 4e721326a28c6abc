#pragma once
#include "levels/core/ModeRules.h"

/// Erase levels: the pieces registered with the erase tool, won when every
/// one of them is rubbed away as its rule asks.
class EraseMode {
public:
    static ModeRules Rules();
};
