#pragma once
#include <filesystem>

#include "engine/app/Application.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/SecretCipher.h"
#include "tests/support/TempFolder.h"

namespace SdkTest {

/// A fresh install for one test: an empty temporary data folder, empty
/// stored settings, no cached player id or key. Undone on destruction.
class SdkSandbox {
public:
    SdkSandbox() : previousDataPath(Engine::Application::PersistentDataPath()), folder("sdk-test-") {
        Engine::Application::SetPersistentDataPath(folder.Path());
        Reset();
    }
    ~SdkSandbox() {
        Reset();
        Engine::Application::SetPersistentDataPath(previousDataPath);
    }
    SdkSandbox(const SdkSandbox&) = delete;
    SdkSandbox& operator=(const SdkSandbox&) = delete;

    const std::filesystem::path& Folder() const { return folder.Path(); }

private:
    static void Reset() {
        Engine::PlayerPrefs::DeleteAll();
        ZendrikSDK::CorvanePlayerPrefs::ForgetCachedPlayerId();
        ZendrikSDK::SecretCipher::ForgetCachedKey();
    }

    std::filesystem::path previousDataPath;
    PlatformTest::TempFolder folder;  // removed last, after the settings are undone
};

}  // namespace SdkTest
