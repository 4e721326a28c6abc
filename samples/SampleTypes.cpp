#include "samples/SampleTypes.h"

#include "engine/data/TypeRegistry.h"
#include "samples/MainController.h"

namespace ZendrikSDK::Samples {

void RegisterSampleTypes() {
    Engine::TypeRegistry::Register<MainController>("MainController")
        .Method("OnClickLogin", &MainController::OnClickLogin)
        .Method("OnClickUpdateLeaderboard", &MainController::OnClickUpdateLeaderboard)
        .Method("OnClickGetLeaderboard", &MainController::OnClickGetLeaderboard)
        .Method("OnClickShowElapsedTime", &MainController::OnClickShowElapsedTime);
}

}  // namespace ZendrikSDK::Samples
