#pragma once
#include <functional>

namespace Engine {

class InputState;

/// Moves the platform's pending events into a World's input: pointer
/// positions in the 720x1280 frame (the display's renderer has already
/// mapped mouse positions to it), keys by name, typed text. Only the first
/// finger down is the pointer, and mouse events synthesised from touches are
/// skipped so a touch counts once. Without a video subsystem (headless) there
/// is nothing to pump. The platform's will-enter-background and terminating
/// events end the session (AppLifecycle) as they are pumped.
class EventPump {
public:
    /// What a window event means for whoever draws into the window.
    enum class WindowChange {
        Hidden,       // hidden or minimised (on a phone: the app went to the background)
        Shown,        // shown, restored or maximised again
        Invalidated,  // exposed, resized, or the renderer lost its targets: draw in full
    };
    /// Told of each window change as it is pumped; null: nobody listens.
    void SetWindowListener(std::function<void(WindowChange)> listener) { windowListener = std::move(listener); }

    /// False once the window was closed (or the platform asked to quit).
    bool Pump(InputState& input);

private:
    void Tell(WindowChange change) const {
        if (windowListener) windowListener(change);
    }

    std::function<void(WindowChange)> windowListener;
    long long finger = 0;
    bool fingerDown = false;
};

}  // namespace Engine
