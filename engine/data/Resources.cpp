/*
 * Finds content files by name, reads them as JSON with comments allowed, and keeps compiled
 * templates in one cache for the whole process. Load and LoadScene check the name, build a file
 * path and a cache key, and leave the rest to LoadFile, which compiles only on a cache miss.
 * LoadJson and SceneList bypass the cache and read their file on each call. The cache takes no
 * lock, so its users must not run at the same time.
 */
#include "engine/data/Resources.h"

#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <unordered_map>

#include "engine/data/JsonLimits.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"

#ifndef GAME_CONTENT_DIR
#define GAME_CONTENT_DIR "content"
#endif
#ifndef GAME_COOKED_DIR
#define GAME_COOKED_DIR "content"
#endif

namespace Engine {
namespace {

// Templates kept parsed after their last use. A player moves through
// hundreds of levels; keeping every one would grow memory with each level,
// while sixteen cover every template copied again and again (points,
// effects, the current and next level). Scenes are few and always kept.
constexpr std::size_t KEPT_TEMPLATES = 16;

struct Cache {
    std::filesystem::path contentDir;
    std::filesystem::path cookedDir;
    struct Entry {
        // Null remembers a file that failed, so it is not parsed again.
        std::shared_ptr<const Template> value;
        // The entry's place in recentTemplates, so that Touch needs no search. end() marks a
        // scene, which is never evicted.
        std::list<std::string>::iterator recent;
    };
    std::unordered_map<std::string, Entry> templates;
    std::list<std::string> recentTemplates;  // most recently used first; resource templates only

    // splice moves the list node itself, so the iterators held by the entries stay valid.
    void Touch(Entry& entry) { recentTemplates.splice(recentTemplates.begin(), recentTemplates, entry.recent); }
    // Expects a key that is not cached yet, as after LoadFile's failed lookup; a second Store of
    // the same key would list it twice.
    void Store(const std::string& key, std::shared_ptr<const Template> value, bool scene) {
        Entry entry{std::move(value), recentTemplates.end()};
        if (!scene) {
            recentTemplates.push_front(key);
            entry.recent = recentTemplates.begin();
            // The new key is already at the front, so the seventeenth entry pushes out the oldest.
            // The map entry goes first because its key is read from the list node. Holders of the
            // shared_ptr keep an evicted template alive.
            if (recentTemplates.size() > KEPT_TEMPLATES) {
                templates.erase(recentTemplates.back());
                recentTemplates.pop_back();
            }
        }
        templates[key] = std::move(entry);
    }
    void Clear() {
        templates.clear();
        recentTemplates.clear();
    }
};

Cache& State() {
    // The environment is read once, on first use. An empty variable counts as unset.
    static Cache cache = [] {
        Cache c;
        const char* env = std::getenv("GAME_CONTENT_DIR");
        c.contentDir = env && *env ? env : GAME_CONTENT_DIR;
        const char* cooked = std::getenv("GAME_COOKED_DIR");
        c.cookedDir = cooked && *cooked ? cooked : GAME_COOKED_DIR;
        return c;
    }();
    return cache;
}

// Compares whole path parts: "levels/../x" is refused, "a..b" is accepted. An empty path is
// refused too.
bool SafeRelative(std::string_view path) {
    // Resource paths come from data; they must stay inside the content folder.
    const std::filesystem::path p(path);
    if (p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return !path.empty();
}

std::optional<nlohmann::json> ReadJson(const std::filesystem::path& file, bool logMissing) {
    std::ifstream in(file);
    if (!in) {
        if (logMissing) Debug::LogError(file.string() + ": not found");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto json = JsonLimits::Parse(text.str(), file.string(), error, /*allowComments=*/true);
    if (!json) Debug::LogError(error);
    return json;
}

}  // namespace

std::shared_ptr<const Template> Resources::LoadFile(const std::filesystem::path& file, const std::string& key,
                                                    bool scene) {
    auto& c = State();
    if (auto it = c.templates.find(key); it != c.templates.end()) {
        if (it->second.recent != c.recentTemplates.end()) c.Touch(it->second);
        if (!it->second.value) Debug::LogError(file.string() + ": not found or broken (see the first error)");
        return it->second.value;
    }
    std::shared_ptr<const Template> result;
    if (auto doc = ReadJson(file, true)) {
        std::string error;
        result = Template::Compile(file.string(), std::move(*doc), scene, error);
        if (!result) Debug::LogError(error);
    }
    // A null result is stored as well and takes one of the sixteen places if it is a resource
    // template.
    c.Store(key, result, scene);
    return result;
}

std::shared_ptr<const Template> Resources::Load(std::string_view path) {
    if (!SafeRelative(path)) {
        Debug::LogError("resource \"" + std::string(path) + "\": not found (not a path inside the content)");
        return nullptr;
    }
    // The "r:" and "s:" prefixes keep a template and a scene of the same name apart in the shared
    // map.
    return LoadFile(ContentDir() / "resources" / (std::string(path) + ".json"), "r:" + std::string(path), false);
}

std::shared_ptr<const Template> Resources::LoadScene(std::string_view name) {
    if (!SafeRelative(name)) {
        Debug::LogError("scene \"" + std::string(name) + "\": not found");
        return nullptr;
    }
    return LoadFile(ContentDir() / "scenes" / (std::string(name) + ".json"), "s:" + std::string(name), true);
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view path) {
    if (!SafeRelative(path)) return std::nullopt;
    // A missing file is not logged here, but malformed JSON still is.
    return ReadJson(ContentDir() / "resources" / (std::string(path) + ".json"), false);
}

std::vector<std::string> Resources::SceneList() {
    std::vector<std::string> names;
    auto doc = ReadJson(ContentDir() / "scenes" / "scenes.json", true);
    if (!doc || !doc->contains("scenes") || !(*doc)["scenes"].is_array()) return names;
    for (const auto& s : (*doc)["scenes"])
        if (s.is_string()) names.push_back(s.get<std::string>());
    return names;
}

std::filesystem::path Resources::FindAsset(std::string_view relativePath) {
    if (!SafeRelative(relativePath)) return {};
    auto& c = State();
    std::error_code ec;
    const auto cooked = c.cookedDir / relativePath;
    // The error_code form does not throw; a failed query counts as absent.
    if (std::filesystem::exists(cooked, ec)) return cooked;
    const auto source = c.contentDir / relativePath;
    if (std::filesystem::exists(source, ec)) return source;
    return {};
}

std::filesystem::path Resources::ContentDir() { return State().contentDir; }
void Resources::SetContentDir(const std::filesystem::path& dir) {
    State().contentDir = dir;
    // Keys do not contain the folder, so old entries would hide the files of the new one.
    ClearCache();
}
std::filesystem::path Resources::CookedDir() { return State().cookedDir; }
// No cache reset is needed: templates are read from the content folder, and FindAsset looks on
// disk each time.
void Resources::SetCookedDir(const std::filesystem::path& dir) { State().cookedDir = dir; }
void Resources::ClearCache() { State().Clear(); }

}  // namespace Engine
