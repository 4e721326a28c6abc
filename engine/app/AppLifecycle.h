#pragma once
#include <functional>
#include <string_view>

namespace Engine {

/// The moments a session may end without another frame: the app goes to the
/// background or is being terminated (on a phone), its window or page is
/// hidden, or the run ends normally. Whoever holds work that must not wait
/// for a next launch (queued uploads) listens here. Main thread.
class AppLifecycle {
public:
    enum class SessionEnd {
        Background,   // will enter the background
        Terminating,  // the platform is ending the app
        Hidden,       // the window was hidden or minimised, the page hidden or left
        Exit,         // the run ends normally; listeners may wait briefly
    };
    using Listener = std::function<void(SessionEnd)>;

    /// Returns an id for RemoveSessionEndListener.
    static int AddSessionEndListener(Listener listener);
    static void RemoveSessionEndListener(int id);
    /// Tells every listener, in the order they were added.
    static void EndSession(SessionEnd why);

    static std::string_view NameOf(SessionEnd why);
};

}  // namespace Engine
