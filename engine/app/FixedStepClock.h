#pragma once

namespace Engine {

/// Turns the wall-clock times of display refreshes into a whole number of
/// fixed game steps, so game time stays a multiple of the step whatever the
/// display's rate: at 60 Hz one step per refresh, at 120 Hz one every other
/// refresh, at 30 Hz two per refresh. An interval within `snap` of a whole
/// number of steps counts as exactly that many (refresh timestamps jitter by
/// a fraction of a millisecond, which would otherwise give 0 or 2 steps now
/// and then). A stall longer than `maxSteps` steps is not caught up: the
/// game slows down instead of running a burst of steps in one refresh.
class FixedStepClock {
public:
    /// `step` in seconds (> 0); `snap` as a fraction of a step.
    explicit FixedStepClock(double step, int maxSteps = 4, double snap = 0.1);

    /// Steps to run for the refresh at `now` (seconds, any monotonic origin).
    /// The first refresh after construction or Reset runs one step.
    int Advance(double now);
    /// Forgets the last refresh (the page was hidden: no refreshes came, and
    /// that time is not game time).
    void Reset();

    double Step() const { return step; }

private:
    double step;
    int maxSteps;
    double snap;
    bool started = false;
    double last = 0;
    double owed = 0;  // seconds of real time not yet turned into steps
};

}  // namespace Engine
