#include "app/AppRunner.h"

#include <iostream>
#include <memory>

#include "engine/automation/ScriptRunner.h"
#include "engine/automation/StateDump.h"
#include "engine/core/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"

using namespace Engine;

int AppRunner::Run() {
    LogLevel level = LogLevel::Info;
    if (!Debug::ParseLevel(options.logLevel, level)) {
        std::cerr << "unknown --log-level " << options.logLevel << "\n";
        return 2;
    }
    Debug::SetLevel(level);

    std::optional<ScriptRunner> script;
    if (!options.script.empty()) {
        std::string error;
        auto parsed = Script::Load(options.script, error);
        if (!parsed) {
            std::cerr << error << "\n";
            return 2;
        }
        script.emplace(std::move(*parsed));
    }

    RegisterEngineTypes();

    WorldOptions wo;
    wo.fixedDeltaTime = options.fixedDt > 0 ? static_cast<float>(options.fixedDt)
                                            : (options.headless ? 1.0f / 60.0f : 0.0f);
    wo.dataDir = options.dataDir;
    wo.persistentSettings = true;
    wo.randomSeed = options.seed;
    World world(wo);

    for (const auto& [k, v] : options.setInts) PlayerPrefs::SetInt(k, v);
    for (const auto& [k, v] : options.setFloats) PlayerPrefs::SetFloat(k, v);
    for (const auto& [k, v] : options.setTexts) PlayerPrefs::SetString(k, v);

    std::string scene = options.scene;
    if (scene.empty()) {
        auto scenes = Resources::SceneList();
        if (scenes.empty()) {
            Debug::LogError("no scenes listed in content/scenes/scenes.json");
            return 1;
        }
        scene = scenes.front();
    }
    if (!world.LoadSceneNow(scene)) return 1;

    int exitCode = 0;
    const double limit = options.seconds >= 0 ? options.seconds : (options.headless ? 10.0 : -1.0);
    for (;;) {
        if (limit >= 0 && world.GameTime() >= limit - 1e-9) break;
        if (script) {
            std::string error;
            if (!script->Feed(world, error)) {
                std::cerr << error << "\n";
                Debug::LogError(error);
                exitCode = 2;
                break;
            }
        }
        world.Step();
    }

    if (!options.dumpState.empty() && !StateDump::Write(world, options.dumpState) && exitCode == 0) exitCode = 1;
    return exitCode;
}
