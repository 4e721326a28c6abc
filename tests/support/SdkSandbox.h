#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/SecretCipher.h"

namespace SdkTest {

/// A fresh install for one test: an empty temporary data folder, empty
/// stored settings, no cached player id or key. Undone on destruction.
class SdkSandbox {
public:
    SdkSandbox() : previousDataPath(Engine::Application::PersistentDataPath()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sdk-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        Engine::Application::SetPersistentDataPath(folder);
        Reset();
    }
    ~SdkSandbox() {
        Reset();
        Engine::Application::SetPersistentDataPath(previousDataPath);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SdkSandbox(const SdkSandbox&) = delete;
    SdkSandbox& operator=(const SdkSandbox&) = delete;

    const std::filesystem::path& Folder() const { return folder; }

private:
    static void Reset() {
        Engine::PlayerPrefs::DeleteAll();
        ZendrikSDK::CorvanePlayerPrefs::ForgetCachedPlayerId();
        ZendrikSDK::SecretCipher::ForgetCachedKey();
    }

    std::filesystem::path previousDataPath;
    std::filesystem::path folder;
};

}  // namespace SdkTest
