#pragma once
#include <string>

#include "engine/core/InputState.h"
#include "engine/math/Vector3.h"

namespace Engine {

/// Static view of the current World's input, in the style game code expects.
/// Button 0 is the primary finger or left mouse button (the only one).
class Input {
public:
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    /// Screen pixels of the portrait frame, origin top-left, z = 0.
    static Vector3 MousePosition();
    static bool GetKeyDown(const std::string& name);
    static std::string InputString();

    /// Injection, for tests, tools and automation scripts.
    static void InjectPointerDown(Vector2 screen);
    static void InjectPointerMove(Vector2 screen);
    static void InjectPointerUp();
    static void InjectKey(const std::string& name);
    static void InjectText(const std::string& text);
};

}  // namespace Engine
