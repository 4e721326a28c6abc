#pragma once
#include <filesystem>
#include <string>

/// The temporary data folder an autoplay run plays in when no --data-dir is
/// given: made under the system's temporary folder, and removed with all it
/// holds when this object goes away (after the World that wrote into it),
/// unless `keep` asks for it to stay.
class AutoplayDataFolder {
public:
    AutoplayDataFolder() = default;
    ~AutoplayDataFolder();
    AutoplayDataFolder(const AutoplayDataFolder&) = delete;
    AutoplayDataFolder& operator=(const AutoplayDataFolder&) = delete;

    /// Makes a fresh folder; false with `error` set when it cannot.
    bool Create(bool keep, std::string& error);
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
    bool keep = false;
};
