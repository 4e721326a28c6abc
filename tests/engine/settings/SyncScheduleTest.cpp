// When the browser's data folder is copied to IndexedDB.
#include "engine/settings/SyncSchedule.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

SyncSchedule::Timing Timing() { return {0.5, 2.0, 2.0}; }

TEST(SyncScheduleTest, CopiesOnceWritesSettleButNoLaterThanTheLongestDelay) {
    SyncSchedule schedule(Timing());
    EXPECT_FALSE(schedule.DueAt());  // nothing written
    schedule.NoteWrite(10.0);
    schedule.NoteWrite(10.2);
    EXPECT_DOUBLE_EQ(*schedule.DueAt(), 10.7);
    EXPECT_FALSE(schedule.ShouldStart(10.6));
    EXPECT_TRUE(schedule.ShouldStart(10.7));

    // Writes that never pause (a commit every 0.3 s) still get copied after 2 s.
    SyncSchedule busy(Timing());
    for (double t = 20.0; t < 23.0; t += 0.3) busy.NoteWrite(t);
    EXPECT_DOUBLE_EQ(*busy.DueAt(), 22.0);
}

TEST(SyncScheduleTest, WritesDuringACopyNeedAnotherAndOnlyOneCopyRunsAtATime) {
    SyncSchedule schedule(Timing());
    schedule.NoteWrite(1.0);
    schedule.Started(1.5);
    EXPECT_FALSE(schedule.Dirty());
    schedule.NoteWrite(1.6);         // after the snapshot
    EXPECT_FALSE(schedule.DueAt());  // one copy at a time
    schedule.RequestNow(1.7);
    EXPECT_FALSE(schedule.ShouldStart(1.7));
    schedule.Finished(1.8, true);
    EXPECT_TRUE(schedule.ShouldStart(1.8));  // asked for at once, and the write is unsaved
    schedule.Started(1.8);
    schedule.Finished(1.9, true);
    EXPECT_FALSE(schedule.DueAt());
}

TEST(SyncScheduleTest, AFailedCopyKeepsItsWritesAndIsRetriedLaterNotInATightLoop) {
    SyncSchedule schedule(Timing());
    schedule.NoteWrite(1.0);
    schedule.Started(1.5);
    schedule.Finished(1.5, false);  // failed at once
    EXPECT_TRUE(schedule.Dirty());
    EXPECT_FALSE(schedule.ShouldStart(1.5));
    EXPECT_FALSE(schedule.ShouldStart(3.4));
    EXPECT_TRUE(schedule.ShouldStart(3.5));

    // The page going away does not wait for the retry delay.
    schedule.Started(3.5);
    schedule.Finished(3.5, false);
    schedule.RequestNow(3.6);
    EXPECT_TRUE(schedule.ShouldStart(3.6));
}

TEST(SyncScheduleTest, AskingForACopyAtOnceWorksWithoutAReportedWrite) {
    // Other writers (the event journal, the key file) do not report theirs.
    SyncSchedule schedule(Timing());
    schedule.RequestNow(4.0);
    EXPECT_TRUE(schedule.ShouldStart(4.0));
    schedule.Started(4.0);
    schedule.Finished(4.1, true);
    EXPECT_FALSE(schedule.Dirty());
    schedule.Finished(4.2, false);  // a second answer for the same copy changes nothing
    EXPECT_FALSE(schedule.Dirty());
}

}  // namespace
}  // namespace Engine
