#pragma once
#include "services/Singleton.h"
#include "shell/CurrentPopup.h"

/// Holder of the popup the back key would act on. The back key does nothing
/// in this game: the frame step and the change are deliberately empty.
class EscapeManager : public ZendrikSDK::Singleton<EscapeManager> {
public:
    static void RegisterType();

    CurrentPopup currentPopup = CurrentPopup::GamePlay;

    void Update() override;
    void ChangeCurrentPopup(CurrentPopup popup);
};
