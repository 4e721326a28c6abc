#pragma once
#include <filesystem>
#include <optional>
#include <string>

/// Gives a test its own backend-address sources: a fresh persistent data
/// folder, GAME_BACKEND_URL unset and no explicit address. Everything is put
/// back when it goes away.
class BackendSettingsSandbox {
public:
    BackendSettingsSandbox();
    ~BackendSettingsSandbox();
    BackendSettingsSandbox(const BackendSettingsSandbox&) = delete;
    BackendSettingsSandbox& operator=(const BackendSettingsSandbox&) = delete;

    const std::filesystem::path& DataFolder() const { return folder; }
    /// Writes backend.json with exactly this text.
    void WriteConfigFile(const std::string& text) const;
    /// Sets (or with nullopt removes) GAME_BACKEND_URL.
    static void SetEnvironment(const std::optional<std::string>& value);

private:
    std::filesystem::path folder;
    std::filesystem::path previousDataPath;
    std::optional<std::string> previousEnvironment;
};
