#pragma once
#include "levels/core/ModeRules.h"

/// Drag levels: the item dragged onto its target. The item reports only
/// once it has arrived, so a report wins.
class DragMode {
public:
    static ModeRules Rules();
};
