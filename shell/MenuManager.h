#pragma once
#include "engine/core/Component.h"

/// Controller of the menu scene. For now it only starts the main line; the
/// chapter list, settings popup and unlocks attach here later.
class MenuManager : public Engine::Component {
public:
    static inline MenuManager* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    /// Button sound, main line chosen, gameplay scene opened.
    void ClickButtonTapToStart();
};
