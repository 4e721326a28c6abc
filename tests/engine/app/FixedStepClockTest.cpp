// Display refreshes turned into fixed game steps (the browser's frame loop).
#include "engine/app/FixedStepClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Engine {
namespace {

constexpr double STEP = 1.0 / 60.0;

// Steps run for refreshes `interval` seconds apart, with a jitter of
// +-`jitter` alternating, after the first refresh.
int StepsOver(FixedStepClock& clock, int refreshes, double interval, double jitter) {
    double now = 100.0;
    clock.Advance(now);
    int total = 0;
    for (int i = 0; i < refreshes; ++i) {
        now += interval + (i % 2 == 0 ? jitter : -jitter);
        total += clock.Advance(now);
    }
    return total;
}

TEST(FixedStepClockTest, GameTimeFollowsTheWallClockAtAnyRefreshRate) {
    struct RateCase {
        const char* name;
        double hz;
        double jitterMs;
    };
    const RateCase cases[] = {
        {"60 Hz, exact", 60, 0}, {"60 Hz, jittery", 60, 0.8}, {"120 Hz", 120, 0.3},
        {"144 Hz", 144, 0.2},    {"30 Hz", 30, 0.5},          {"75 Hz", 75, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedStepClock clock(STEP);
        const int refreshes = static_cast<int>(c.hz * 10);  // ten seconds
        const int steps = StepsOver(clock, refreshes, 1.0 / c.hz, c.jitterMs / 1000.0);
        EXPECT_NEAR(steps, 600, 1);
    }
}

TEST(FixedStepClockTest, JitterAt60HzGivesExactlyOneStepPerRefresh) {
    FixedStepClock clock(STEP);
    double now = 5.0;
    clock.Advance(now);
    const double intervals[] = {0.0160, 0.0173, 0.0159, 0.0175, 0.0166, 0.0168, 0.0161};
    for (double interval : intervals) {
        now += interval;
        EXPECT_EQ(clock.Advance(now), 1) << "after " << interval * 1000 << " ms";
    }
}

TEST(FixedStepClockTest, FirstRefreshRunsOneStepAndStallsAreNotCaughtUp) {
    FixedStepClock clock(STEP, 4);
    EXPECT_EQ(clock.Advance(0.0), 1);
    EXPECT_EQ(clock.Advance(STEP * 2), 2);        // a dropped refresh: both steps
    EXPECT_EQ(clock.Advance(STEP * 2 + 3.0), 4);  // a three-second stall: at most four, the rest is dropped
    EXPECT_EQ(clock.Advance(STEP * 3 + 3.0), 1);  // and nothing owed after it
    EXPECT_EQ(clock.Advance(STEP * 3 + 3.0), 0);  // the same timestamp again
    EXPECT_EQ(clock.Advance(STEP * 2 + 3.0), 0);  // an earlier one
    EXPECT_EQ(clock.Advance(NAN), 0);
}

TEST(FixedStepClockTest, ResetStartsAfreshWithoutCountingTheHiddenTime) {
    FixedStepClock clock(STEP);
    clock.Advance(1.0);
    clock.Advance(1.0 + STEP * 0.5);  // half a step owed
    clock.Reset();
    EXPECT_EQ(clock.Advance(60.0), 1);               // a minute hidden: one step, not a burst
    EXPECT_EQ(clock.Advance(60.0 + STEP * 0.5), 0);  // nothing carried over from before
}

}  // namespace
}  // namespace Engine
