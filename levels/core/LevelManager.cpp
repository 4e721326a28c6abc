#include "levels/core/LevelManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Vibration.h"
#include "engine/settings/PlayerPrefs.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"

namespace {
void SetShown(Engine::Transform* node, bool shown) {
    if (node) node->gameObject->SetActive(shown);
}
void SetShown(Engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
}  // namespace

void LevelManager::Start() {
    SetShown(posEmoji, false);
    SetShown(iconSuccess, false);
    SetShown(success, false);
    SetShown(first, true);

    switch (mode) {
        case GameMode::Draw: SetupModeDraw(); break;
        case GameMode::Search: SetupModeSearch(); break;
        default: break;
    }

    // The report comes after the mode's set-up: the controller may start the
    // draw hint (which needs the points) and clears the erase registry, which
    // this level's pieces fill only after it.
    if (GamePlayManager* controller = GamePlayManager::Instance) controller->SetupLevel(this);

    PrepareCharacter();
}

void LevelManager::OnDestroy() {
    if (GamePlayManager* controller = GamePlayManager::Instance)
        if (controller->levelManager == this) controller->levelManager = nullptr;
}

void LevelManager::checkWin(float dis) {
    switch (mode) {
        case GameMode::Draw:
            if (CheckWinDraw(dis)) ShowSuccess();
            break;
        case GameMode::Delete:
            if (CheckWinDelete()) ShowSuccess();
            break;
        case GameMode::Search:
            if (CheckWinSearch()) ShowSuccess();
            break;
        case GameMode::Drag:
        case GameMode::Xray:
            // Their tools call the check only once the level is solved.
            ShowSuccess();
            break;
        case GameMode::Cut:
        case GameMode::CutDual:
            break;
    }
}

void LevelManager::ShowSuccess() {
    GamePlayManager* controller = GamePlayManager::Instance;
    // A second report (two items arriving, a release after the win) does nothing.
    if (!controller || controller->gameState != GameState::Playing) return;
    // A skipped level that stays on screen (a chapter's last) is not won again.
    if (controller->levelSkipped) return;

    if (Engine::PlayerPrefs::GetInt(GameManager::KEY_VIBRATE, 1) == 1)
        Engine::Vibration::Vibrate(VIBRATE_MILLISECONDS);

    for (Engine::GameObject* object : listObjectRemove) SetShown(object, false);
    for (Engine::GameObject* object : listObjectRemove_Xray) SetShown(object, false);

    PlayCharacterWin();

    SetShown(posEmoji, true);
    SetShown(iconSuccess, true);
    SetShown(success, true);
    SetShown(first, false);

    if (posSuccessXray) {
        const Engine::Vector3 spot = posSuccessXray->Position();
        if (iconSuccess) iconSuccess->SetPosition(spot);
        if (controller->modeXray_Glass) controller->modeXray_Glass->transform->SetPosition(spot);
    }
    if (posSuccessDrag && iconSuccess) iconSuccess->SetPosition(posSuccessDrag->Position());

    if (GameManager::Instance) GameManager::Instance->PlaySoundWin();
    controller->WinLevel(NEXT_DELAY);
}

