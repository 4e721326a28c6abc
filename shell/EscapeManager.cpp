#include "shell/EscapeManager.h"

void EscapeManager::Update() {}

void EscapeManager::ChangeCurrentPopup(CurrentPopup /*popup*/) {}
