#include "levels/search/MoveGlass.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelManager.h"
#include "shell/GamePlayManager.h"

void MoveGlass::Update() {
    const auto finger = Finger::FollowedPosition();
    if (!finger) return;
    const Engine::Vector3 p = *finger;
    GamePlayManager* controller = GamePlayManager::Instance;

    const bool search = controller->levelManager && controller->levelManager->mode == GameMode::Search;
    // No smoothing: the glass sits at the finger in the same frame.
    if (search)
        transform->SetPosition({p.x + SEARCH_OFFSET_X, p.y + SEARCH_OFFSET_Y, p.z});
    else
        transform->SetPosition({p.x, p.y + XRAY_OFFSET_Y, p.z});

    if (controller->tutorial_lv13) controller->tutorial_lv13->SetActive(false);
}
