#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

/// One input event from the platform, a test or an automation script.
/// Positions are screen pixels of the 720x1280 portrait frame, origin top-left.
struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Key, Text };
    Kind kind = Kind::PointerMove;
    Vector2 position;
    std::string text;  // key name or typed text
};

/// The primary pointer (finger or left mouse button) and keys, as seen by one
/// frame. Events queue up and are applied at the input step; a frame takes at
/// most one press or release, so a press and release queued together are seen
/// in two frames, as a player's tap is.
class InputState {
public:
    void Queue(InputEvent event) { queue.push_back(std::move(event)); }
    /// Applies queued events for a new frame (the World calls this).
    void BeginFrame();

    bool PointerDown() const { return downThisFrame; }
    bool PointerHeld() const { return held; }
    bool PointerUp() const { return upThisFrame; }
    Vector2 PointerPosition() const { return position; }
    bool KeyDown(const std::string& name) const;
    const std::string& TypedText() const { return typed; }
    std::size_t QueuedEvents() const { return queue.size(); }
    void Reset();

private:
    std::deque<InputEvent> queue;
    bool downThisFrame = false;
    bool upThisFrame = false;
    bool held = false;
    Vector2 position{360.0f, 640.0f};
    std::vector<std::string> keys;
    std::string typed;
};

}  // namespace Engine
