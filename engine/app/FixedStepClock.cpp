#include "engine/app/FixedStepClock.h"

#include <algorithm>
#include <cmath>

namespace Engine {

FixedStepClock::FixedStepClock(double stepSeconds, int maxStepsPerRefresh, double snapFraction)
    : step(stepSeconds > 0 ? stepSeconds : 1.0 / 60.0),
      maxSteps(std::max(1, maxStepsPerRefresh)),
      snap(std::clamp(snapFraction, 0.0, 0.5)) {}

int FixedStepClock::Advance(double now) {
    if (!started) {
        started = true;
        last = now;
        owed = 0;
        return 1;
    }
    double elapsed = now - last;
    last = now;
    if (!(elapsed > 0)) return 0;  // a repeated or earlier timestamp (or NaN) adds nothing
    // Snap to whole steps: 16.5 ms and 16.9 ms at 60 Hz are both one step.
    const double whole = std::round(elapsed / step);
    if (whole >= 1 && std::abs(elapsed - whole * step) <= snap * step) elapsed = whole * step;
    owed += elapsed;
    // The small epsilon keeps sums of snapped intervals from falling just short.
    int steps = static_cast<int>(std::floor(owed / step + 1e-9));
    if (steps > maxSteps) {
        owed = 0;
        return maxSteps;
    }
    owed = std::max(0.0, owed - steps * step);
    return steps;
}

void FixedStepClock::Reset() {
    started = false;
    owed = 0;
}

}  // namespace Engine
