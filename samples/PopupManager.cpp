/*
 * Shows or hides the one object that popup points to, and registers that field and both operations
 * under names a scene can use. With no popup set, either operation logs a warning and returns
 * before touching the null pointer.
 */
#include "samples/PopupManager.h"

#include "engine/core/Shown.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace ZendrikSDK::Demo {

void PopupManager::ShowPopUp() {
    if (popup == nullptr) {
        Engine::Debug::LogWarning("PopupManager.ShowPopUp: no popup set");
        return;
    }
    Engine::SetShown(popup, true);
}

void PopupManager::ClosePopUp() {
    if (popup == nullptr) {
        Engine::Debug::LogWarning("PopupManager.ClosePopUp: no popup set");
        return;
    }
    Engine::SetShown(popup, false);
}

void PopupManager::RegisterType() {
    Engine::TypeRegistry::Register<PopupManager>("PopupManager")
        .Field("popup", &PopupManager::popup)
        .Method("ShowPopUp", &PopupManager::ShowPopUp)
        .Method("ClosePopUp", &PopupManager::ClosePopUp);
}

}  // namespace ZendrikSDK::Demo
