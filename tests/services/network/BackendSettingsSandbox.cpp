/*
 * Isolates a test from the machine's backend settings. The constructor saves the environment
 * variable and data path, then switches to an empty temporary folder with no address configured.
 * The destructor puts both back and deletes the folder. Both finish with Reload, so no remembered
 * address crosses the boundary.
 */
#include "tests/services/network/BackendSettingsSandbox.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/app/Application.h"
#include "engine/web/BackendAddress.h"

// The old values are read before anything is overwritten, or the destructor would restore the
// sandbox's own settings.
BackendSettingsSandbox::BackendSettingsSandbox() {
    if (const char* value = std::getenv(Engine::BackendAddress::ENVIRONMENT_VARIABLE)) previousEnvironment = value;
    previousDataPath = Engine::Application::PersistentDataPath();
    folder = std::filesystem::temp_directory_path() / ("backend-sandbox-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    Engine::Application::SetPersistentDataPath(folder);
    SetEnvironment(std::nullopt);
    Engine::BackendAddress::Set("");
    Engine::BackendAddress::Reload();
}

BackendSettingsSandbox::~BackendSettingsSandbox() {
    SetEnvironment(previousEnvironment);
    Engine::Application::SetPersistentDataPath(previousDataPath);
    Engine::BackendAddress::Set("");
    Engine::BackendAddress::Reload();
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void BackendSettingsSandbox::WriteConfigFile(const std::string& text) const {
    std::ofstream(folder / Engine::BackendAddress::CONFIG_FILE_NAME, std::ios::binary | std::ios::trunc) << text;
}

// No value removes the variable, whereas an empty string leaves it set but empty.
void BackendSettingsSandbox::SetEnvironment(const std::optional<std::string>& value) {
    if (value) {
        setenv(Engine::BackendAddress::ENVIRONMENT_VARIABLE, value->c_str(), 1);
    } else {
        unsetenv(Engine::BackendAddress::ENVIRONMENT_VARIABLE);
    }
}
