#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay/Gesture.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

class GamePlayManager;

/// Looks at the level in play the way a player looks at the screen and
/// turns it into touches that should solve it. Attempt 0 is the plain
/// pattern; later attempts are finer (closer samples, rows and steps, longer
/// holds), for a level the plain one did not win.
///
/// The helpers work in world units; Plan converts to screen pixels with the
/// main camera, keeps every position on screen and moves positions that
/// land on a user-interface element off it where the tool allows.
class TouchPlanner {
public:
    /// Spacing of draw samples (world units) and frames per sample, attempt 0.
    static constexpr float DRAW_SPACING = 0.25f;
    static constexpr int DRAW_FRAMES_PER_SAMPLE = 2;
    /// Erase rows are this share of the brush radius apart, attempt 0.
    static constexpr float ERASE_ROW_SHARE = 0.8f;
    /// Glass and drag steps per frame (world units), attempt 0.
    static constexpr float SWEEP_STEP = 0.2f;
    static constexpr int SWEEP_HOLD_FRAMES = 4;
    static constexpr float DRAG_STEP = 0.3f;
    /// A found search item flies to its slot (0.7 s) before the win check.
    static constexpr float SEARCH_SETTLE_SECONDS = 1.0f;

    /// The gestures for the current level, or an empty list with `note` set
    /// when the level shows nothing to act on.
    static std::vector<Gesture> Plan(const GamePlayManager& game, int attempt, std::string& note);

    // World-unit patterns (exposed for tests).
    /// From `a` to `b` in steps of at most `step`, without `a`, ending on `b`.
    static std::vector<Engine::Vector2> Segment(Engine::Vector2 a, Engine::Vector2 b, float step);
    /// One closed stroke: the first point, every point in order, the first
    /// again, sampled every `spacing`, each sample repeated `framesPerSample` times.
    static std::vector<Engine::Vector2> ClosedStroke(const std::vector<Engine::Vector2>& points, float spacing,
                                                     int framesPerSample);
    /// Rows from the bottom of `area` to its top, `rowSpacing` apart (the
    /// first and last on the edges), walked left-right-left with steps of at
    /// most `step`: every point of `area` is within rowSpacing / 2 of the path.
    static std::vector<Engine::Vector2> ZigZag(Engine::Rect area, float rowSpacing, float step);
    /// The finger path of a glass sweep: from `start` to each target in
    /// turn in steps of at most `step`, holding `holdFrames` frames on each.
    static std::vector<Engine::Vector2> Sweep(Engine::Vector2 start, const std::vector<Engine::Vector2>& targets,
                                              float step, int holdFrames);

    /// A screen point moved onto the screen (a pixel inside the frame's edge).
    static Engine::Vector2 ClampToScreen(Engine::Vector2 screen);
    /// The nearest point within `maxPixels` of `screen` that is on screen and
    /// not over a user-interface element; nullopt when there is none.
    static std::optional<Engine::Vector2> OffInterface(Engine::Vector2 screen, float maxPixels);
};
