/*
 * Implements the sample scene's button handlers and publishes them by name. Login passes a failure
 * and a success callback to the shared FacebookHelper, and both only write to the log. The other
 * three handlers do nothing yet stay registered, so a scene that names them still finds a method.
 */
#include "samples/MainController.h"

#include <string>

#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "services/social/FacebookHelper.h"

namespace ZendrikSDK::Samples {

void MainController::OnClickLogin() {
    SocialPlatforms::FacebookHelper::Instance().Login(
        [](std::string message) { Engine::Debug::Log("login failed: " + message); },
        [](bool) { Engine::Debug::Log("Login success"); });
}

void MainController::OnClickUpdateLeaderboard() {}

void MainController::OnClickGetLeaderboard() {}

void MainController::OnClickShowElapsedTime() {}

void MainController::RegisterType() {
    Engine::TypeRegistry::Register<MainController>("MainController")
        .Method("OnClickLogin", &MainController::OnClickLogin)
        .Method("OnClickUpdateLeaderboard", &MainController::OnClickUpdateLeaderboard)
        .Method("OnClickGetLeaderboard", &MainController::OnClickGetLeaderboard)
        .Method("OnClickShowElapsedTime", &MainController::OnClickShowElapsedTime);
}

}  // namespace ZendrikSDK::Samples
