/*
 * Leads back to the menu: the click sound plays only if a GameManager exists, but "Menu1" is
 * loaded either way.
 */
#include "shell/MainPlayManager.h"

#include "engine/core/SceneManager.h"
#include "engine/data/TypeRegistry.h"
#include "shell/GameManager.h"

void MainPlayManager::ClickButtonMenu() {
    if (GameManager::Instance) GameManager::Instance->PLaySoundButton();
    Engine::SceneManager::LoadScene("Menu1");
}

void MainPlayManager::RegisterType() {
    Engine::TypeRegistry::Register<MainPlayManager>("MainPlayManager")
        .Method("ClickButtonMenu", &MainPlayManager::ClickButtonMenu);
}
