#include "shell/MenuManager.h"

#include "engine/core/SceneManager.h"
#include "shell/GameManager.h"

void MenuManager::Awake() { Instance = this; }

void MenuManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void MenuManager::ClickButtonTapToStart() {
    if (GameManager::Instance) {
        GameManager::Instance->PLaySoundButton();
        GameManager::Instance->currentChapter = Chapter::Max;
    }
    Engine::SceneManager::LoadScene("GamePlay");
}
