#pragma once
#include <functional>

namespace Engine {

/// The app's frame loop, run the way the platform wants frames run. The
/// desktop build (FrameLoop.cpp) calls `frame` back to back on the calling
/// thread; the browser build (browser/FrameLoop.cpp) lets the page's
/// animation frames drive it. Either way each call of `frame` is one fixed
/// game step, so a run with a fixed step is the same frame for frame.
class FrameLoop {
public:
    struct Settings {
        /// One game step (input, step, draw, present). False ends the loop.
        std::function<bool()> frame;
        /// After the last frame: writes results; its value is Run's.
        std::function<int()> finish;
        /// Seconds of game time per frame (the World's fixed step; 0: real time).
        double step = 0;
        /// Desktop, real time: sleep so frames come at most every 1/60 s.
        bool pace = false;
        /// Desktop: the window is hidden; while it is, `waitWhileHidden` runs
        /// instead of frames (false from it ends the loop). Null: never hidden.
        std::function<bool()> hidden;
        std::function<bool()> waitWhileHidden;
        /// Told when the app goes to the background and comes back (sounds pause).
        std::function<void(bool hidden)> onHidden;
    };

    /// Desktop: runs frames until `frame` returns false, then returns
    /// `finish()`. Browser: each animation frame runs as many steps as the
    /// time since the last one holds (FixedStepClock); none come while the
    /// page is hidden. The call does not return there: the page's event loop
    /// takes over with the caller's stack kept alive (what `frame` refers to
    /// stays valid), and `finish` runs after the last frame.
    static int Run(Settings settings);

    /// The World's fixed step when none is asked for: the desktop runs real
    /// time in a window (0) and 1/60 s headless; the browser always 1/60 s.
    static float DefaultTimeStep(bool headless);
};

}  // namespace Engine
