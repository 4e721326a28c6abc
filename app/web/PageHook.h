#pragma once
#include <string>

namespace Engine {
class World;
}

/// What a page script (the browser test, the figures script) may ask the
/// game running in the page: the --dump-state document, the touches that
/// should solve the level in play (the autoplay planner's, in frame pixels),
/// where a shown UI element is, a level jump, a freeze at a game time (so a
/// frame can be compared with the desktop's frame at the same time), and the
/// time each frame's step took. Every answer is JSON text. The page reaches
/// these through PageHookExports.cpp and page-hook.js.
class PageHook {
public:
    /// The --dump-state document of the current World; "null" before it exists.
    static std::string State();
    /// {"chapter", "level", "mode", "note", "gestures": [{"frames": [[x, y], ...], "settle": s}]}
    /// for the level in play (attempt 0 is the plain pattern); "null" outside gameplay.
    static std::string Gestures(int attempt);
    /// [x, y], the frame-pixel centre of the shown UI element `name`; "null" when not shown.
    static std::string ElementCentre(const std::string& name);
    /// What the menu's level jump does: chapter `chapterName`, level `number`,
    /// then the gameplay scene at the end of the next frame. "true", or
    /// {"error": ...}.
    static std::string OpenLevel(const std::string& chapterName, int number);
    /// Stops game time at the end of the first frame that reaches `seconds`
    /// (the frame is drawn, later frames repeat it); a negative value lets time run again.
    static void HoldAt(double seconds);
    /// {"held": bool, "time": game seconds, "frames": count}.
    static std::string Clock();
    /// The milliseconds each frame spent from its input step to the end of
    /// its rendering, since the last call (at most the last 4096 frames).
    static std::string TakeStepTimes();

private:
    /// The module that watches the frames, added to the current World on first use.
    static class PageHookModule* Module(Engine::World& world);
};
