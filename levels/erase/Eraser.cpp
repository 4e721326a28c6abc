/*
 * Moves the erase brush with the finger, drives the rubbing sound from the brush's speed over a
 * piece, and asks the level for the win when the finger lifts. Update works out whether the brush
 * is over an ObjectEraser and passes that to FollowRub, which keeps the last position and loudness
 * between frames. The erase rules reach this tool and its pieces through Instance.
 */
#include "levels/erase/Eraser.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/erase/ObjectEraser.h"

bool Eraser::BrushPoint(Engine::Vector3& out) {
    const auto finger = Finger::WorldPosition();
    if (!finger) return false;
    out = *finger;
    out.y += BRUSH_OFFSET;
    return true;
}

void Eraser::Awake() { Instance = this; }

void Eraser::Start() { eraserRender = GetComponent<Engine::SpriteRenderer>(); }

void Eraser::OnDestroy() {
    // If another eraser has already taken over Instance, destroying this one must not clear it.
    if (Instance == this) Instance = nullptr;
}

void Eraser::FollowRub(LevelHost* host, bool overPiece, Engine::Vector3 brush) {
    float target = 0.0f;
    const float dt = Engine::Time::DeltaTime();
    // Speed needs two frames in a row over a piece, so the jump to a new touch makes no noise.
    // Moving at half of RUB_FULL_SPEED aims for loudness 0.5. A zero time step would divide by
    // zero and is skipped.
    if (overPiece && hadBrush && dt > 0.0f) {
        const float speed = std::hypot(brush.x - lastBrush.x, brush.y - lastBrush.y) / dt;
        target = std::min(1.0f, speed / RUB_FULL_SPEED);
    }
    hadBrush = overPiece;
    lastBrush = brush;
    // Lifting or leaving the pieces silences it at once; speed changes (a still frame too) are followed smoothly.
    rubLoudness = !overPiece ? 0.0f : rubLoudness + (target - rubLoudness) * std::min(1.0f, dt * RUB_FOLLOW);
    if (host) host->SetRubbing(rubLoudness);
}

void Eraser::Update() {
    LevelHost* host = LevelHost::Instance();
    // A won level keeps the cursor where it is and checks nothing more.
    if (host && host->LevelWon()) {
        // One call drops the loudness to 0, so later frames of a won level skip it.
        if (rubLoudness > 0.0f) FollowRub(host, false, {});
        return;
    }

    if (Engine::Input::GetMouseButton(0)) {
        if (eraserRender) eraserRender->SetEnabled(true);
        Engine::Vector3 brush;
        const bool hasBrush = BrushPoint(brush);
        if (hasBrush) transform->SetPosition(brush);
        const Engine::Collider2D* under = hasBrush ? Engine::Physics2D::OverlapPoint({brush.x, brush.y}) : nullptr;
        FollowRub(host, under && under->GetComponent<ObjectEraser>(), brush);
        if (host) {
            host->HideOverlay(LevelOverlay::EraseFirst);
            host->HideOverlay(LevelOverlay::EraseSecond);
        }
    } else if (rubLoudness > 0.0f || hadBrush) {
        FollowRub(host, false, {});
    }
    if (Engine::Input::GetMouseButtonUp(0)) {
        if (eraserRender) eraserRender->SetEnabled(false);
        // Each release asks for a check, even if nothing was rubbed; the erase rule ignores the
        // distance, hence 0.
        if (LevelManager* level = host ? host->CurrentLevelManager() : nullptr) level->checkWin(0);
    }
}

void Eraser::RegisterType() { Engine::TypeRegistry::Register<Eraser>("Eraser"); }
