// The erase mode's win rule of the level controller.
#include "levels/core/LevelManager.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"

bool LevelManager::CheckWinDelete() {
    const Eraser* eraser = Eraser::Instance;
    if (!eraser) return false;  // no erase tool in this scene: nothing can be rubbed
    // Registration order; the first piece not done ends the check.
    for (const ObjectEraser* piece : eraser->objectErasers)
        if (!piece->Checkdone()) return false;
    return true;
}
