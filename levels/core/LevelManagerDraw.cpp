// The draw parts of the level controller: the points made from the markers
// and the draw win rule.
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "engine/physics/CircleCollider2D.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/Point.h"
#include "shell/GamePlayManager.h"

namespace {
void DisableMarkerCollider(Engine::Transform* marker) {
    if (auto* collider = marker->gameObject->GetComponent<Engine::CircleCollider2D>()) collider->SetEnabled(false);
}
}  // namespace

// Makes one Point under `hintInstan` for each marker, in child order, so listPoint follows the
// markers' order. Without `hint` the list stays empty, and CheckWinDraw then depends on the gap
// between the stroke's ends alone.
void LevelManager::SetupModeDraw() {
    if (!hint) return;
    const int markers = hint->ChildCount();
    for (int i = 0; i < markers; ++i) DisableMarkerCollider(hint->GetChild(i));

    GamePlayManager* controller = GamePlayManager::Instance;
    Engine::GameObject* pointTemplate = controller ? controller->hintObject : nullptr;
    if (!pointTemplate && markers > 0)
        Engine::Debug::LogWarning("draw level \"" + gameObject->name + "\" has markers but no point template");
    // Without a template the loop is skipped, but the markers are still hidden below.
    for (int i = 0; i < markers && pointTemplate; ++i) {
        Engine::Transform* marker = hint->GetChild(i);
        DisableMarkerCollider(marker);
        Engine::GameObject* copy =
            Engine::GameObject::Instantiate(pointTemplate, marker->Position(), 0.0f, hintInstan);
        // A failed copy is left out of listPoint, so it does not count towards the points a stroke
        // must touch.
        if (!copy) continue;
        // The scene keeps its template hidden; the copies take part in play.
        copy->SetActive(true);
        if (Point* point = copy->GetComponent<Point>())
            listPoint.push_back(point);
        else
            Engine::Debug::LogWarning("point template \"" + pointTemplate->name + "\" has no Point");
    }
    hint->gameObject->SetActive(false);
}

bool LevelManager::CheckWinDraw(float dis) {
    std::size_t touched = 0;
    for (const Point* point : listPoint)
        if (point && point->isDirty) ++touched;
    // Both conditions must hold, and the limit itself still wins: with 5 points, 5 touched and a
    // gap of 6.0 passes, while 4 touched, or a gap of 6.1, fails.
    if (touched < listPoint.size() || dis > distance) {
        // The next stroke must touch every point again.
        for (Point* point : listPoint)
            if (point) point->isDirty = false;
        return false;
    }
    // Reached only on a win: the markers' parent and the points made for play disappear before the
    // success is shown.
    if (hint) hint->gameObject->SetActive(false);
    if (hintInstan) hintInstan->gameObject->SetActive(false);
    return true;
}
