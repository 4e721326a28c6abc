#pragma once
#include <filesystem>
#include <map>
#include <string>

/// Picture sizes in pixels, read from the SVG sources (the build cooks them
/// 1:1), so templates get colliders that match their sprites.
class ArtCatalog {
public:
    explicit ArtCatalog(std::filesystem::path contentDir) : contentDir(std::move(contentDir)) {}

    struct Size {
        int width = 0;
        int height = 0;
    };
    /// Size of art/levels/<name>.svg; {0, 0} when missing or unreadable.
    Size SizeOf(const std::string& name);
    bool Exists(const std::string& name) { return SizeOf(name).width > 0; }

private:
    std::filesystem::path contentDir;
    std::map<std::string, Size> cache;
};
