/*
 * Runs one stroke from press to release. A press copies the template line, holding adds a point
 * whenever the finger has moved far enough, and the release measures the gap between the ends,
 * removes the stroke and asks the current level for a verdict. isCreated ties these phases
 * together: without a stroke begun by a press, holding and releasing do nothing. A rejected stroke
 * lives on as a copy that FadingStroke animates.
 */
#include "levels/draw/DrawLine.h"

#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/FadingStroke.h"

using Engine::Vector2;

Vector2 DrawLine::FingerWorld() {
    const auto finger = Finger::WorldPosition();
    // With no world position for the finger, the raw screen coordinates stand in, so the result is
    // then in screen units.
    if (!finger) {
        const Engine::Vector3 screen = Engine::Input::MousePosition();
        return {screen.x, screen.y};
    }
    return {finger->x, finger->y};
}

void DrawLine::Update() {
    // A finger that lands on the interface neither draws nor, at its release, checks.
    if (Engine::Input::GetMouseButtonDown(0)) {
        if (Engine::EventSystem::IsPointerOverGameObject()) return;
        CreateLine();
        // CreateLine leaves currentLine null when there is no template or the copy fails, and the
        // rest of the gesture is then ignored.
        isCreated = currentLine != nullptr;
    }
    if (Engine::Input::GetMouseButton(0) && isCreated) {
        const Vector2 p = FingerWorld();
        if (Pen) Pen->SetPosition({p.x, p.y, 0.0f});
        // The distance is taken from the last stored point, not the last frame, so slow movement
        // still adds up: steps of 0.06 add a point on the second frame, at 0.12.
        if (fingerPositions.empty() || Vector2::Distance(p, fingerPositions.back()) > MIN_STEP) UpdateLine(p);
    } else if (Engine::Input::GetMouseButtonUp(0) && isCreated) {
        FinishLine();
    }
}

void DrawLine::OnDisable() {
    // FinishLine clears isCreated before it calls checkWin, so a tool hidden by that call has
    // nothing left to drop here.
    if (!isCreated) return;
    isCreated = false;
    if (currentLine) Engine::GameObject::Destroy(currentLine);
    currentLine = nullptr;
    lineRenderer = nullptr;
    edgeCollider = nullptr;
}

void DrawLine::FinishLine() {
    isCreated = false;
    if (Pen) Pen->gameObject->SetActive(false);
    float dis = 0.0f;
    // With no collider or fewer than two points the distance stays 0. A stroke from (0,0) to (3,4)
    // reports 5, however long its path was.
    if (edgeCollider && edgeCollider->PointCount() >= 2) {
        const std::vector<Vector2>& points = edgeCollider->GetPoints();
        dis = Vector2::Distance(points.front(), points.back());
    }
    // The stroke itself goes at once; what the player sees of a
    // rejected one is a copy without a collider that fades out.
    Engine::GameObject* shadow = lineRenderer ? CopyForFade(*lineRenderer) : nullptr;
    // The fading copy has to exist by now, because it reads its points and colours from the
    // renderer destroyed here.
    if (currentLine) Engine::GameObject::Destroy(currentLine);
    currentLine = nullptr;
    lineRenderer = nullptr;
    edgeCollider = nullptr;
    LevelHost* host = LevelHost::Instance();
    LevelManager* level = host ? host->CurrentLevelManager() : nullptr;
    if (level) level->checkWin(dis);
    // LevelWon is read after checkWin so that it reflects this stroke. With no current level the
    // stroke counts as not rejected and leaves no fading copy.
    const bool rejected = level && !host->LevelWon();
    if (!shadow) return;
    if (!rejected) {
        Engine::GameObject::Destroy(shadow);
        return;
    }
    shadow->AddComponent<FadingStroke>();
    host->PlaySoundMiss();
}

Engine::GameObject* DrawLine::CopyForFade(const Engine::LineRenderer& stroke) {
    Engine::GameObject* copy = Engine::GameObject::Create(std::string(MISSED_LINE_NAME));
    if (!copy) return nullptr;
    auto* line = copy->AddComponent<Engine::LineRenderer>();
    line->positions = stroke.positions;
    line->startWidth = stroke.startWidth;
    line->endWidth = stroke.endWidth;
    line->startColor = stroke.startColor;
    line->endColor = stroke.endColor;
    line->numCapVertices = stroke.numCapVertices;
    line->useWorldSpace = true;
    line->sortingLayer = stroke.sortingLayer;
    line->sortingOrder = stroke.sortingOrder;
    // The copy draws in world space, so points stored relative to the stroke's own transform are
    // converted one by one.
    if (!stroke.useWorldSpace)
        for (int i = 0; i < stroke.PositionCount(); ++i)
            line->positions[static_cast<std::size_t>(i)] = stroke.WorldPoint(i);
    return copy;
}

void DrawLine::CreateLine() {
    if (!linePrefab) {
        Engine::Debug::LogWarning("DrawLine on \"" + gameObject->name + "\" has no linePrefab; nothing is drawn");
        return;
    }
    currentLine = Engine::GameObject::Instantiate(linePrefab, {0.0f, 0.0f, 0.0f}, 0.0f);
    if (!currentLine) return;
    currentLine->name = std::string(LINE_NAME);
    lineRenderer = currentLine->GetComponent<Engine::LineRenderer>();
    edgeCollider = currentLine->GetComponent<Engine::EdgeCollider2D>();
    if (!lineRenderer || !edgeCollider)
        Engine::Debug::LogWarning("stroke template \"" + linePrefab->name +
                                  "\" lacks a LineRenderer or EdgeCollider2D");

    const Vector2 p = FingerWorld();
    fingerPositions.clear();
    fingerPositions.push_back(p);
    // The start is stored twice so that the line and the collider have two points from the first
    // frame; a plain tap therefore reports distance 0.
    fingerPositions.push_back(p);
    if (lineRenderer) {
        lineRenderer->SetPositionCount(2);
        lineRenderer->SetPosition(0, {p.x, p.y, 0.0f});
        lineRenderer->SetPosition(1, {p.x, p.y, 0.0f});
    }
    if (edgeCollider) edgeCollider->SetPoints(fingerPositions);

    // The template may be kept hidden in the scene; the copy is shown.
    currentLine->SetActive(true);
    if (Pen) Pen->gameObject->SetActive(true);
}

void DrawLine::UpdateLine(Vector2 newFingerPos) {
    fingerPositions.push_back(newFingerPos);
    if (lineRenderer) {
        // Grows the line by one and fills the new last slot: from 2 points the count becomes 3 and
        // index 2 is written.
        const int count = lineRenderer->PositionCount() + 1;
        lineRenderer->SetPositionCount(count);
        lineRenderer->SetPosition(count - 1, {newFingerPos.x, newFingerPos.y, 0.0f});
    }
    if (edgeCollider) edgeCollider->SetPoints(fingerPositions);
}

void DrawLine::RegisterType() {
    Engine::TypeRegistry::Register<DrawLine>("DrawLine")
        .Field("linePrefab", &DrawLine::linePrefab)
        .Field("Pen", &DrawLine::Pen);
}
