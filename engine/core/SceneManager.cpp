/*
 * Forwards every call to whichever World is current at that moment and keeps no state itself, so
 * remove a listener while the World it was added to is current.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/World.h"

namespace Engine {

void SceneManager::LoadScene(const std::string& name) { World::Current().LoadScene(name); }
std::string SceneManager::GetActiveSceneName() { return World::Current().ActiveSceneName(); }
int SceneManager::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    return World::Current().AddSceneLoadedListener(std::move(listener));
}
void SceneManager::RemoveSceneLoadedListener(int id) { World::Current().RemoveSceneLoadedListener(id); }

}  // namespace Engine
