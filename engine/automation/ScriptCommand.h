#pragma once
#include <string>

namespace Engine {

/// One line of an automation script, with the game time it runs at.
struct ScriptCommand {
    enum class Kind { Down, Move, Up, Tap, Click, Key, Link, Type };
    Kind kind = Kind::Tap;
    double at = 0.0;  // game seconds reached by the waits before it
    float x = 0.0f;   // screen pixels, 720x1280 portrait frame, origin top-left
    float y = 0.0f;
    std::string target;  // element name (click, type), key name, link
    int option = -1;     // click NAME:INDEX selects a dropdown option
    std::string text;    // type NAME TEXT
    int line = 0;
};

}  // namespace Engine
