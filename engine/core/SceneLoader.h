#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class World;

/// Loads a World's scenes: a load asked for during a frame happens at the
/// frame's end; a load at once replaces every object not kept across loads,
/// copies the scene in, then tells the modules and the listeners.
class SceneLoader {
public:
    void Request(std::string name);
    /// Runs a requested load, if any (the end of a frame).
    void RunRequested(World& world);
    /// False, with a log line, when the scene cannot be read (nothing changes then).
    bool LoadNow(World& world, const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene; }

    int AddListener(std::function<void(const std::string&)> listener);
    void RemoveListener(int id);

private:
    std::string activeScene;
    std::string requestedScene;
    bool requested = false;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners;
    int nextListenerId = 1;
};

}  // namespace Engine
