/*
 * Makes currentPopup available by name to the type registry; Update and ChangeCurrentPopup leave
 * it untouched.
 */
#include "shell/EscapeManager.h"

#include "engine/data/TypeRegistry.h"

void EscapeManager::Update() {}

void EscapeManager::ChangeCurrentPopup(CurrentPopup /*popup*/) {}

void EscapeManager::RegisterType() {
    Engine::TypeRegistry::Register<EscapeManager>("EscapeManager").Field("currentPopup", &EscapeManager::currentPopup);
}
