#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

/// One puzzle design of a theme (content/levels/designs.json).
struct Design {
    std::string id;
    nlohmann::json data;  // the design's members: art names and quest texts
};

/// The themes' designs and art lists.
class DesignCatalog {
public:
    static std::optional<DesignCatalog> Load(const std::filesystem::path& file, std::string& error);

    const std::vector<Design>& Designs(const std::string& theme, const std::string& mode) const;
    const Design* Find(const std::string& theme, const std::string& mode, const std::string& id) const;
    /// A theme-wide member: "stage", "character", "decoys", "scenery".
    const nlohmann::json& Theme(const std::string& theme) const;

private:
    std::map<std::string, nlohmann::json> themes;
    std::map<std::string, std::map<std::string, std::vector<Design>>> designs;  // theme -> mode -> list
};
