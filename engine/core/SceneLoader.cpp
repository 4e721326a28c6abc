/*
 * Switches scenes, either at once or through a single pending request that RunRequested picks up.
 * Loading goes in a fixed order: read the new scene, unload the old one, instantiate, then notify
 * the world and the listeners.
 */
#include "engine/core/SceneLoader.h"

#include <algorithm>

#include "engine/core/SafeCall.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"

namespace Engine {

void SceneLoader::Request(std::string name) {
    // A later request in the same frame replaces an earlier one.
    requestedScene = std::move(name);
    requested = true;
}

void SceneLoader::RunRequested(World& world) {
    if (!requested) return;
    // Cleared before loading, so a request made during the load stays pending for the next run.
    requested = false;
    world.LoadSceneNow(requestedScene);
}

bool SceneLoader::LoadNow(World& world, const std::string& name) {
    // Read before anything is unloaded, which is what lets a failure leave the current scene
    // intact.
    auto scene = Resources::LoadScene(name);
    if (!scene) {
        Debug::LogError("scene \"" + name + "\" could not be loaded; staying in \"" + activeScene + "\"");
        return false;
    }
    world.UnloadForScene();
    activeScene = name;
    const bool ok = scene->InstantiateScene();
    world.NotifySceneLoaded(name);
    auto notified = listeners;  // a listener may add or remove listeners
    for (auto& [id, fn] : notified) SafeCall("sceneLoaded", [&name, &fn = fn] { fn(name); });
    return ok;
}

int SceneLoader::AddListener(std::function<void(const std::string&)> listener) {
    listeners.emplace_back(nextListenerId, std::move(listener));
    return nextListenerId++;
}

void SceneLoader::RemoveListener(int id) {
    std::erase_if(listeners, [id](const auto& p) { return p.first == id; });
}

}  // namespace Engine
