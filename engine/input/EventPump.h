#pragma once

namespace Engine {

class InputState;

/// Moves the platform's pending events into a World's input: pointer
/// positions in the 720x1280 frame (the display's renderer has already
/// mapped mouse positions to it), keys by name, typed text. Only the first
/// finger down is the pointer, and mouse events synthesised from touches are
/// skipped so a touch counts once. Without a video subsystem (headless) there
/// is nothing to pump.
class EventPump {
public:
    /// False once the window was closed (or the platform asked to quit).
    bool Pump(InputState& input);

private:
    long long finger = 0;
    bool fingerDown = false;
};

}  // namespace Engine
