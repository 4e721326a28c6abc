/*
 * Moves the erase cursor with the held finger and asks the current level for a win check on
 * release. The static `Instance` is how pieces reach the registry.
 */
#include "levels/erase/Eraser.h"

#include "engine/camera/Camera.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"

bool Eraser::BrushPoint(Engine::Vector3& out) {
    const auto finger = Finger::WorldPosition();
    if (!finger) return false;
    out = *finger;
    // The cursor and the pieces both take their position from here, so the rubbed spot matches the
    // picture: a finger at y = 2 rubs at 2.5.
    out.y += BRUSH_OFFSET;
    return true;
}

void Eraser::Awake() { Instance = this; }

void Eraser::Start() { eraserRender = GetComponent<Engine::SpriteRenderer>(); }

void Eraser::OnDestroy() {
    // Another tool may have taken over `Instance` in its Awake; only the current holder clears it.
    if (Instance == this) Instance = nullptr;
}

void Eraser::Update() {
    LevelHost* host = LevelHost::Instance();
    // A won level keeps the cursor where it is and checks nothing more.
    if (host && host->LevelWon()) return;

    if (Engine::Input::GetMouseButton(0)) {
        if (eraserRender) eraserRender->SetEnabled(true);
        Engine::Vector3 brush;
        if (BrushPoint(brush)) transform->SetPosition(brush);
        if (host) {
            host->HideOverlay(LevelOverlay::EraseFirst);
            host->HideOverlay(LevelOverlay::EraseSecond);
        }
    }
    if (Engine::Input::GetMouseButtonUp(0)) {
        if (eraserRender) eraserRender->SetEnabled(false);
        // The erase win rule ignores the distance, hence 0.
        if (LevelManager* level = host ? host->CurrentLevelManager() : nullptr) level->checkWin(0);
    }
}

void Eraser::RegisterType() { Engine::TypeRegistry::Register<Eraser>("Eraser"); }
