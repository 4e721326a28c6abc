#include "samples/SampleTypes.h"

#include "engine/data/TypeRegistry.h"
#include "samples/MainController.h"
#include "samples/PopupManager.h"

namespace ZendrikSDK::Samples {

void RegisterSampleTypes() {
    Engine::TypeRegistry::Register<MainController>("MainController")
        .Method("OnClickLogin", &MainController::OnClickLogin)
        .Method("OnClickUpdateLeaderboard", &MainController::OnClickUpdateLeaderboard)
        .Method("OnClickGetLeaderboard", &MainController::OnClickGetLeaderboard)
        .Method("OnClickShowElapsedTime", &MainController::OnClickShowElapsedTime);
    Engine::TypeRegistry::Register<Demo::PopupManager>("PopupManager")
        .Field("popup", &Demo::PopupManager::popup)
        .Method("ShowPopUp", &Demo::PopupManager::ShowPopUp)
        .Method("ClosePopUp", &Demo::PopupManager::ClosePopUp);
}

}  // namespace ZendrikSDK::Samples
