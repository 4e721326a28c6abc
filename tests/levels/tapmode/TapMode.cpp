/*
 * TapTarget records a press that lands on it and asks the level for a win check, and the mode's
 * isWon rule reads that record back. Register makes both known and has to run before such a level
 * is loaded.
 */
#include "tests/levels/tapmode/TapMode.h"

#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/core/ModeTable.h"

void TapTarget::Update() {
    LevelHost* host = LevelHost::Instance();
    if (!host || host->LevelWon() || !Engine::Input::GetMouseButtonDown(0)) return;
    const auto finger = Finger::WorldPosition();
    if (!finger) return;
    const Engine::Vector3 p = transform->Position();
    // Distance is measured in x and y only, and a press exactly on the radius counts.
    if (Engine::Vector2::Distance({finger->x, finger->y}, {p.x, p.y}) > radius) return;
    // Must be set before checkWin, because isWon reads it.
    hit = true;
    if (LevelManager* level = host->CurrentLevelManager()) level->checkWin(0);
}

ModeRules TapMode::Rules() {
    ModeRules rules;
    rules.mode = MODE;
    rules.isWon = [](LevelManager& level, float) {
        const TapTarget* target = level.GetComponentInChildren<TapTarget>();
        return target && target->hit;
    };
    return rules;
}

void TapMode::Register() {
    ModeTable::Register(Rules());
    Engine::TypeRegistry::Register<TapTarget>("TapTarget").Field("radius", &TapTarget::radius);
}
