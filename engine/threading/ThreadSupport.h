#pragma once

namespace Engine {

/// Whether this build can start threads of its own. The desktop and a
/// browser build with threads can (ThreadSupport.cpp); a browser build for
/// pages that are not cross-origin isolated cannot (nothreads/), and code
/// that would run on a thread of its own runs on the caller's instead.
class ThreadSupport {
public:
    static bool Available();
};

}  // namespace Engine
