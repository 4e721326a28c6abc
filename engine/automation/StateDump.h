#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

class World;

/// The --dump-state document: "scene", "time", "settings", "objects" (the
/// path of every shown object), plus whatever sections subsystems add.
class StateDump {
public:
    static void AddSection(const std::string& name, std::function<nlohmann::json()> producer);
    static void RemoveSection(const std::string& name);
    static nlohmann::ordered_json Build(const World& world);
    static bool Write(const World& world, const std::filesystem::path& file);
};

}  // namespace Engine
