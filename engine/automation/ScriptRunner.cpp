/*
 * Turns the script's due commands into input events, UI hook calls and links, one Feed before each
 * frame. The next index and pendingRelease carry the progress from one Feed to the following one.
 * A command whose UI target is not found ends the Feed with an error.
 */
#include "engine/automation/ScriptRunner.h"

#include "engine/app/Application.h"
#include "engine/core/World.h"

namespace Engine {

// One set of hooks shared by all runners. A hook that is not set counts as a target not found.
ScriptRunner::Hooks& ScriptRunner::UiHooks() {
    static Hooks hooks;
    return hooks;
}

bool ScriptRunner::Feed(World& world, std::string& error) {
    auto& in = world.Input();
    if (pendingRelease) {
        // The release of a tap or click comes one frame after its press.
        in.Queue({InputEvent::Kind::PointerUp, in.PointerPosition(), {}});
        pendingRelease = false;
    }
    // The frame about to run ends at GameTime + dt; run what is due by then.
    const double horizon = world.GameTime() + world.Options().fixedDeltaTime * 0.5 + 1e-9;
    // With a step of 0.02 s, a command due at 1.0 runs once game time reaches 0.99. A tap or plain
    // click ends the loop, so later commands wait until its release is queued.
    while (next < script.commands.size() && script.commands[next].at <= horizon && !pendingRelease) {
        // The index moves on before the command runs, so a failed command is not tried again.
        const ScriptCommand& c = script.commands[next++];
        auto fail = [&](const std::string& why) {
            error = "script line " + std::to_string(c.line) + ": " + why;
            return false;
        };
        switch (c.kind) {
            case ScriptCommand::Kind::Down: in.Queue({InputEvent::Kind::PointerDown, {c.x, c.y}, {}}); break;
            case ScriptCommand::Kind::Move: in.Queue({InputEvent::Kind::PointerMove, {c.x, c.y}, {}}); break;
            case ScriptCommand::Kind::Up: in.Queue({InputEvent::Kind::PointerUp, in.PointerPosition(), {}}); break;
            case ScriptCommand::Kind::Tap:
                in.Queue({InputEvent::Kind::PointerDown, {c.x, c.y}, {}});
                pendingRelease = true;
                break;
            case ScriptCommand::Kind::Click: {
                auto& hooks = UiHooks();
                // Selecting an option sends no pointer events, so there is no release to wait for
                // and the loop goes on in the same frame.
                if (c.option >= 0) {
                    if (!hooks.selectOption || !hooks.selectOption(c.target, c.option))
                        return fail("no shown dropdown \"" + c.target + "\" with option " + std::to_string(c.option));
                    break;
                }
                auto centre = hooks.elementCentre ? hooks.elementCentre(c.target) : std::nullopt;
                if (!centre) return fail("no shown UI element named \"" + c.target + "\"");
                // Pressed at the centre as it is now; the release in the next Feed uses the
                // pointer's position then.
                in.Queue({InputEvent::Kind::PointerDown, *centre, {}});
                pendingRelease = true;
                break;
            }
            case ScriptCommand::Kind::Type: {
                auto& hooks = UiHooks();
                if (!hooks.typeText || !hooks.typeText(c.target, c.text))
                    return fail("no shown input field named \"" + c.target + "\"");
                break;
            }
            case ScriptCommand::Kind::Key: in.Queue({InputEvent::Kind::Key, {}, c.target}); break;
            case ScriptCommand::Kind::Link: Application::OpenLink(c.target); break;
        }
    }
    return true;
}

}  // namespace Engine
