/*
 * Loads designs.json into two maps, one with each theme's whole JSON body and one with its designs
 * by game mode, and answers lookups from them. Load is all or nothing: the first bad input fills
 * error and yields no catalog. Lookups hand out references and pointers into the maps, so these
 * hold only while the catalog lives.
 */
#include "tools/levelgen/DesignCatalog.h"

#include <fstream>

namespace {
// designs.json names modes by their tool, the templates by the game's mode names.
const std::map<std::string, std::string> MODE_KEYS{
    {"draw", "Draw"}, {"erase", "Delete"}, {"search", "Search"}, {"xray", "Xray"}, {"drag", "Drag"}};
}  // namespace

std::optional<DesignCatalog> DesignCatalog::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        error = file.string() + ": malformed JSON: " + e.what();
        return std::nullopt;
    }
    if (!doc.contains("themes") || !doc["themes"].is_object()) {
        error = file.string() + ": no \"themes\" object";
        return std::nullopt;
    }
    DesignCatalog catalog;
    for (const auto& [theme, body] : doc["themes"].items()) {
        catalog.themes[theme] = body;
        // A theme's "erase" list lands under "Delete". A theme without some key gets no entry for
        // it, which is no error: Designs then answers with an empty list.
        for (const auto& [key, mode] : MODE_KEYS) {
            if (!body.contains(key)) continue;
            for (const auto& d : body[key]) {
                if (!d.contains("id") || !d["id"].is_string()) {
                    error = file.string() + ": a " + key + " design of theme " + theme + " has no id";
                    return std::nullopt;
                }
                catalog.designs[theme][mode].push_back({d["id"].get<std::string>(), d});
            }
        }
    }
    return catalog;
}

const std::vector<Design>& DesignCatalog::Designs(const std::string& theme, const std::string& mode) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<Design> NONE;
    auto t = designs.find(theme);
    if (t == designs.end()) return NONE;
    auto m = t->second.find(mode);
    return m == t->second.end() ? NONE : m->second;
}

const Design* DesignCatalog::Find(const std::string& theme, const std::string& mode, const std::string& id) const {
    for (const Design& d : Designs(theme, mode))
        if (d.id == id) return &d;
    return nullptr;
}

const nlohmann::json& DesignCatalog::Theme(const std::string& theme) const {
    // An empty object rather than null: value() with a default, as LevelBuilder calls it for
    // "stage", throws on anything but an object.
    static const nlohmann::json NONE = nlohmann::json::object();
    auto t = themes.find(theme);
    return t == themes.end() ? NONE : t->second;
}
