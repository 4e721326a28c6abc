#pragma once
#include <exception>
#include <string>
#include <utility>

#include "engine/log/Debug.h"

namespace Engine {

/// Runs a game callback; an exception is logged with `what` and swallowed,
/// because one faulty component must not end the frame for all the others.
template <class F>
void SafeCall(const char* what, F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(what) + " threw: " + e.what());
    } catch (...) {
        Debug::LogError(std::string(what) + " threw an unknown exception");
    }
}

}  // namespace Engine
