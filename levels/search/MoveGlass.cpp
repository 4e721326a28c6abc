#include "levels/search/MoveGlass.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelManager.h"
#include "shell/GamePlayManager.h"

void MoveGlass::Update() {
    GamePlayManager* controller = GamePlayManager::Instance;
    if (!controller || controller->gameState == GameState::Win) return;
    if (Engine::EventSystem::IsPointerOverGameObject()) return;
    if (!Engine::Input::GetMouseButton(0)) return;

    const auto finger = Finger::WorldPosition();
    if (!finger) return;
    const Engine::Vector3 p = *finger;

    const bool search = controller->levelManager && controller->levelManager->mode == GameMode::Search;
    // No smoothing: the glass sits at the finger in the same frame.
    if (search)
        transform->SetPosition({p.x + SEARCH_OFFSET_X, p.y + SEARCH_OFFSET_Y, p.z});
    else
        transform->SetPosition({p.x, p.y + XRAY_OFFSET_Y, p.z});

    if (controller->tutorial_lv13) controller->tutorial_lv13->SetActive(false);
}
