/*
 * Fills in the drag mode's row, leaving setup and toolShown null, so there is nothing to prepare.
 */
#include "levels/drag/DragMode.h"

ModeRules DragMode::Rules() {
    ModeRules rules;
    rules.mode = GameMode::Drag;
    rules.isWon = [](LevelManager&, float) { return true; };
    rules.hint = [](LevelManager&, LevelHost& host) { host.StartDragHint(); };
    rules.tool = ModeTool::None;  // the item itself is the tool
    rules.panel = 3;
    return rules;
}
