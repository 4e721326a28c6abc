/*
 * Supplies the draw mode's row: set-up, win test and hint. Setup makes a point from the game's
 * template at each marker and collects the points in DrawState. Strokes then mark points as
 * touched, and IsWon reads those marks when a stroke ends. A failed test clears them, so touches
 * can't be gathered over several strokes.
 */
#include "levels/draw/DrawMode.h"

#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/physics/CircleCollider2D.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"

namespace {

void DisableMarkerCollider(Engine::Transform* marker) {
    if (auto* collider = marker->gameObject->GetComponent<Engine::CircleCollider2D>()) collider->SetEnabled(false);
}

// The markers (children of `hint`) give the point positions; the points are
// copies of the game's point template made under `hintInstan`.
void Setup(LevelManager& level) {
    Engine::Transform* hint = DrawState::Of(level).hint;
    if (!hint) return;
    const int markers = hint->ChildCount();
    // Runs for every marker even when there is no point template, since the loop that makes the
    // points is skipped in that case.
    for (int i = 0; i < markers; ++i) DisableMarkerCollider(hint->GetChild(i));

    LevelHost* host = LevelHost::Instance();
    Engine::GameObject* pointTemplate = host ? host->PointTemplate() : nullptr;
    if (!pointTemplate && markers > 0)
        Engine::Debug::LogWarning("draw level \"" + level.gameObject->name + "\" has markers but no point template");
    for (int i = 0; i < markers && pointTemplate; ++i) {
        Engine::Transform* marker = hint->GetChild(i);
        DisableMarkerCollider(marker);
        Engine::GameObject* copy =
            Engine::GameObject::Instantiate(pointTemplate, marker->Position(), 0.0f, DrawState::Of(level).hintInstan);
        if (!copy) continue;
        // The scene keeps its template hidden; the copies take part in play.
        copy->SetActive(true);
        if (Point* point = copy->GetComponent<Point>()) DrawState::Of(level).listPoint.push_back(point);
        else Engine::Debug::LogWarning("point template \"" + pointTemplate->name + "\" has no Point");
    }
    // The markers have served their purpose once their positions are read; from here on the copies
    // under hintInstan are what the player meets.
    hint->gameObject->SetActive(false);
}

bool IsWon(LevelManager& level, float dis) {
    std::size_t touched = 0;
    for (const Point* point : DrawState::Of(level).listPoint)
        if (point && point->isDirty) ++touched;
    // Both conditions must hold: with 3 points, touching 2 fails at any distance, while touching
    // all 3 wins at a gap of exactly 6.0 and fails at 6.1. An empty list leaves only the distance
    // test.
    if (touched < DrawState::Of(level).listPoint.size() || dis > DrawState::Of(level).distance) {
        // The next stroke must touch every point again.
        for (Point* point : DrawState::Of(level).listPoint)
            if (point) {
                point->isDirty = false;
                point->Dim();
            }
        return false;
    }
    if (DrawState::Of(level).hint) DrawState::Of(level).hint->gameObject->SetActive(false);
    if (DrawState::Of(level).hintInstan) DrawState::Of(level).hintInstan->gameObject->SetActive(false);
    return true;
}

}  // namespace

void LevelManager::ShowHintDraw() {
    int index = 0;
    for (Point* point : DrawState::Of(*this).listPoint) {
        if (point) point->PlayAnim(index);
        // The index also advances past a null entry, so each point's delay follows its place in
        // the list: the third waits 2 x 0.25 = 0.5 seconds.
        ++index;
    }
}

ModeRules DrawMode::Rules() {
    ModeRules rules;
    rules.mode = GameMode::Draw;
    rules.setup = &Setup;
    rules.isWon = &IsWon;
    rules.hint = [](LevelManager& level, LevelHost&) { level.ShowHintDraw(); };
    rules.tool = ModeTool::DrawLine;
    rules.panel = 0;
    return rules;
}
