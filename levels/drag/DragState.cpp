/*
 * Keeps a drag level's target and item in a state part of its own, while the registry still
 * presents them as LevelManager fields.
 */
#include "levels/drag/DragState.h"

#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "levels/core/LevelManager.h"

void DragState::PlaceSuccess(LevelManager& level, LevelHost& /*host*/) {
    // Without a target or a tick nothing moves, and the tick stays where the level placed it.
    if (posSuccessDrag && level.iconSuccess) level.iconSuccess->SetPosition(posSuccessDrag->Position());
}

DragState& DragState::Of(LevelManager& level) { return level.State<DragState>(); }
const DragState& DragState::Of(const LevelManager& level) { return level.State<DragState>(); }

void DragState::RegisterFields() {
    (void)LevelManager::StateSlot<DragState>();
    Engine::TypeRegistry::Extend<LevelManager>()
        .FieldAt(
            "posSuccessDrag", [](LevelManager & level) -> auto& { return Of(level).posSuccessDrag; })
        .FieldAt(
            "itemDrag", [](LevelManager & level) -> auto& { return Of(level).itemDrag; });
}
