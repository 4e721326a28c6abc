/*
 * Builds a JSON snapshot of a World and writes it to a file. Build puts in the fixed entries
 * first, then runs the producers registered by name; Write calls Build and prints the result with
 * two-space indentation. The producers sit in one process-wide map, so they apply whichever World
 * is dumped.
 */
#include "engine/automation/StateDump.h"

#include <fstream>
#include <map>

#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"

namespace Engine {
namespace {
// A function-local static is built on first use, so a section can be added even during static
// initialisation.
std::map<std::string, std::function<nlohmann::json()>>& Sections() {
    static std::map<std::string, std::function<nlohmann::json()>> sections;
    return sections;
}
}  // namespace

void StateDump::AddSection(const std::string& name, std::function<nlohmann::json()> producer) {
    // Adding a name again replaces its earlier producer.
    Sections()[name] = std::move(producer);
}

void StateDump::RemoveSection(const std::string& name) { Sections().erase(name); }

nlohmann::ordered_json StateDump::Build(const World& world) {
    nlohmann::ordered_json doc;
    doc["scene"] = world.ActiveSceneName();
    doc["time"] = world.GameTime();
    doc["frames"] = world.FrameCount();
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    // Each setting keeps its own JSON type through the visitor; `&key = key` is needed because
    // C++17 lambdas cannot capture a structured binding directly.
    for (const auto& [key, value] : PlayerPrefs::Store().All())
        std::visit([&settings, &key = key](const auto& v) { settings[key] = v; }, value);
    doc["settings"] = settings;
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (GameObject* go : world.Objects())
        if (IsShown(go)) objects.push_back(PathOf(go));
    doc["objects"] = objects;
    // Map order sorts the sections by name. One named like a fixed entry, say "time", overwrites
    // that entry.
    for (const auto& [name, producer] : Sections()) {
        try {
            doc[name] = producer();
        } catch (const std::exception& e) {
            Debug::LogError("state dump section \"" + name + "\" failed: " + e.what());
        }
    }
    return doc;
}

bool StateDump::Write(const World& world, const std::filesystem::path& file) {
    std::ofstream out(file);
    if (!out) {
        Debug::LogError("cannot write the state dump to " + file.string());
        return false;
    }
    out << Build(world).dump(2) << "\n";
    return static_cast<bool>(out);
}

}  // namespace Engine
