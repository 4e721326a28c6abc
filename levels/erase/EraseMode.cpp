#include "levels/erase/EraseMode.h"

#include "levels/core/LevelManager.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"

namespace {

bool IsEraseWon(LevelManager&, float) {
    const Eraser* eraser = Eraser::Instance;
    if (!eraser) return false;  // no erase tool in this scene: nothing can be rubbed
    // Registration order; the first piece not done ends the check.
    for (const ObjectEraser* piece : eraser->objectErasers)
        if (!piece->Checkdone()) return false;
    return true;
}

// Once the tool is shown its registry is emptied; the new level's pieces
// register right after the level's report, before their first frame.
void ClearRegistry() {
    if (Eraser::Instance) Eraser::Instance->objectErasers.clear();
}

}  // namespace

void LevelManager::ShowHintDelete() {
    if (!Eraser::Instance) return;
    for (ObjectEraser* piece : Eraser::Instance->objectErasers)
        if (piece) piece->showHint();
}

ModeRules EraseMode::Rules() {
    ModeRules rules;
    rules.mode = GameMode::Delete;
    rules.isWon = &IsEraseWon;
    rules.hint = [](LevelManager& level, LevelHost&) { level.ShowHintDelete(); };
    rules.tool = ModeTool::EraseBrush;
    rules.panel = 1;
    rules.toolShown = &ClearRegistry;
    return rules;
}
