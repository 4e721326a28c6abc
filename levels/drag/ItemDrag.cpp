#include "levels/drag/ItemDrag.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelManager.h"
#include "shell/GamePlayManager.h"

void ItemDrag::Update() {
    GamePlayManager* controller = GamePlayManager::Instance;
    if (!controller || controller->gameState == GameState::Win) return;
    if (Engine::EventSystem::IsPointerOverGameObject()) return;
    if (!Engine::Input::GetMouseButton(0)) return;

    const auto finger = Finger::WorldPosition();
    if (!finger) return;
    const Engine::Vector3 p = *finger;
    transform->SetPosition({p.x, p.y + FINGER_OFFSET_Y, p.z});

    LevelManager* level = controller->levelManager;
    if (!level || !level->posSuccessDrag) return;
    const Engine::Vector3 item = transform->Position();
    const Engine::Vector3 target = level->posSuccessDrag->Position();
    if (Engine::Vector2::Distance({item.x, item.y}, {target.x, target.y}) < REACH) {
        gameObject->SetActive(false);
        level->checkWin(0.0f);
    }
}
