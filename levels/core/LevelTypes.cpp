/*
 * Puts LevelManager's fields and methods into the type registry under string names, then has each
 * mode add its own types. The LevelManager entry comes first because the draw and drag
 * registrations extend it with fields that live in their own state objects. The same pass reserves
 * the slots for those state objects, so the order of the calls matters as well as their presence.
 */
#include "levels/core/LevelTypes.h"

#include "engine/anim/Animator.h"
#include "engine/data/TypeRegistry.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragTypes.h"
#include "levels/draw/DrawTypes.h"
#include "levels/erase/EraseTypes.h"
#include "levels/search/SearchTypes.h"
#include "levels/utilities/DontLogIfProd.h"

void RegisterLevelTypes() {
    using Engine::TypeRegistry;
    TypeRegistry::Register<LevelManager>("LevelManager")
        .Field("mode", &LevelManager::mode)
        .Field("typeEmoji", &LevelManager::typeEmoji)
        .Field("iconSuccess", &LevelManager::iconSuccess)
        .Field("posEmoji", &LevelManager::posEmoji)
        .Field("textQuest", &LevelManager::textQuest)
        .Field("first", &LevelManager::first)
        .Field("success", &LevelManager::success)
        .Field("listObjectRemove", &LevelManager::listObjectRemove)
        .Field("listObjectRemove_Xray", &LevelManager::listObjectRemove_Xray)
        .Field("posSuccessXray", &LevelManager::posSuccessXray)
        .Field("posSuccessDrag", &LevelManager::posSuccessDrag)
        .Field("itemDrag", &LevelManager::itemDrag)
        .Field("listObjectItem", &LevelManager::listObjectItem)  // Search
        .Field("Destination", &LevelManager::Destination)        // Search
        .Field("hint", &LevelManager::hint)                      // Draw
        .Field("hintInstan", &LevelManager::hintInstan)          // Draw
        .Field("anim", &LevelManager::anim)                      // Character
        .Method("ShowSuccess", &LevelManager::ShowSuccess)
        .Method("checkWin", &LevelManager::checkWin)
        .Method("ShowHintDraw", &LevelManager::ShowHintDraw)
        .Method("ShowHintDelete", &LevelManager::ShowHintDelete)
        .Method("ShowHintSearch", &LevelManager::ShowHintSearch)
        .Method("ShowHintXray", &LevelManager::ShowHintXray);
    // Placed in scenes to keep the developer log on; it has no fields.
    TypeRegistry::Register<DontLogIfProd>("DontLogIfProd");
    // Draw asks for its state slot before Drag does, and the success steps run in slot order, so
    // reordering these calls can change the order in which the modes' parts act on a win.
    RegisterEraseTypes();
    RegisterSearchTypes();
    RegisterDrawTypes();
    RegisterDragTypes();
}
