/*
 * Stores a draw level's markers, points and distance limit in its own state part.
 */
#include "levels/draw/DrawState.h"

#include "engine/data/TypeRegistry.h"
#include "levels/core/LevelManager.h"

DrawState& DrawState::Of(LevelManager& level) { return level.State<DrawState>(); }
const DrawState& DrawState::Of(const LevelManager& level) { return level.State<DrawState>(); }

void DrawState::RegisterFields() {
    (void)LevelManager::StateSlot<DrawState>();
    // Only the two transforms are registered: the points are made during set-up, and the limit is
    // not a template field.
    Engine::TypeRegistry::Extend<LevelManager>()
        .FieldAt(
            "hint", [](LevelManager & level) -> auto& { return Of(level).hint; })
        .FieldAt(
            "hintInstan", [](LevelManager & level) -> auto& { return Of(level).hintInstan; });
}
