#pragma once
#include <functional>
#include <string>

namespace Engine {

/// Static scene loading on the current World.
class SceneManager {
public:
    /// Replaces the scene at the end of this frame (objects kept across loads stay).
    static void LoadScene(const std::string& name);
    static std::string GetActiveSceneName();
    static int AddSceneLoadedListener(std::function<void(const std::string&)> listener);
    static void RemoveSceneLoadedListener(int id);
};

}  // namespace Engine
