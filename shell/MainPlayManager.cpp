#include "shell/MainPlayManager.h"

#include "engine/core/SceneManager.h"
#include "shell/GameManager.h"

void MainPlayManager::ClickButtonMenu() {
    if (GameManager::Instance) GameManager::Instance->PLaySoundButton();
    Engine::SceneManager::LoadScene("Menu1");
}
