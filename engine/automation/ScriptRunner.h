#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/automation/Script.h"
#include "engine/math/Vector2.h"

namespace Engine {

class World;

/// Plays a Script into the World's input, one command at the game time it
/// is due. The user interface provides the element hooks (centre of a named
/// shown element, dropdown selection, input-field text).
class ScriptRunner {
public:
    struct Hooks {
        std::function<std::optional<Vector2>(const std::string&)> elementCentre;
        std::function<bool(const std::string&, int)> selectOption;
        std::function<bool(const std::string&, const std::string&)> typeText;
    };

    explicit ScriptRunner(Script script) : script(std::move(script)) {}
    static Hooks& UiHooks();

    /// Queues the commands due at the World's current game time (call before
    /// each frame). Returns false and sets `error` when a command cannot run.
    bool Feed(World& world, std::string& error);
    bool Finished() const { return next >= script.commands.size() && !pendingRelease; }
    double Duration() const { return script.duration; }

private:
    Script script;
    std::size_t next = 0;
    bool pendingRelease = false;
};

}  // namespace Engine
