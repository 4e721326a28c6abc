#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

class Template;

/// Loads content by name. Layout (see docs/content-format.md):
///   content/scenes/<Name>.json        scenes, listed in content/scenes/scenes.json
///   content/resources/<path>.json     templates and data assets ("levels/Level12")
///   content/<path>                    art, sounds and other assets
/// Cooked assets (PNG made from SVG by the build) are looked up in the cooked
/// folder first. Parsed files are cached: a second copy costs no parsing
/// (scenes always, resource templates for the sixteen most recently used).
class Resources {
public:
    /// A template by resource path; nullptr with a log line "not found" when missing or broken.
    static std::shared_ptr<const Template> Load(std::string_view path);
    static std::shared_ptr<const Template> LoadScene(std::string_view name);
    /// A data asset as JSON (content/resources/<path>.json); nullopt if missing or malformed.
    static std::optional<nlohmann::json> LoadJson(std::string_view path);
    /// The scene names of content/scenes/scenes.json, in order (the first starts the app).
    static std::vector<std::string> SceneList();

    /// Where an asset lies on disk: the cooked copy if there is one, else the source.
    static std::filesystem::path FindAsset(std::string_view relativePath);
    static std::filesystem::path ContentDir();
    static void SetContentDir(const std::filesystem::path& dir);
    static std::filesystem::path CookedDir();
    static void SetCookedDir(const std::filesystem::path& dir);
    static void ClearCache();

private:
    static std::shared_ptr<const Template> LoadFile(const std::filesystem::path& file, const std::string& key,
                                                    bool scene);
};

}  // namespace Engine
