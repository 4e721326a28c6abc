/*
 * Checks the history that Vibration keeps of requested durations and the log lines it writes. That
 * history is static and shared by the whole process, so each test clears it before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/Vibration.h"
#include "engine/log/Debug.h"

using namespace Engine;

namespace {
std::vector<std::string> lines;
void CaptureVibrationLog(LogLevel, std::string_view line) { lines.emplace_back(line); }
}  // namespace

TEST(VibrationTest, RequestsAreLoggedAndRecordedInOrder) {
    Vibration::Clear();
    lines.clear();
    Debug::SetCaptureSink(&CaptureVibrationLog);
    Vibration::Vibrate(100);
    Vibration::Vibrate(0);   // ignored
    Vibration::Vibrate(-5);  // ignored
    Vibration::Vibrate(40);
    Debug::SetCaptureSink(nullptr);
    EXPECT_EQ(Vibration::Requests(), (std::vector<int>{100, 40}));
    // All four calls are logged but only two are recorded: the line for 0 ms says "ignored", and
    // the summary counts 2.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("100 ms"), std::string::npos);
    EXPECT_NE(lines[1].find("ignored"), std::string::npos);
    const auto summary = Vibration::Summary();
    EXPECT_EQ(summary["count"], 2);
    EXPECT_EQ(summary["requests"], nlohmann::json({100, 40}));
    Vibration::Clear();
    EXPECT_TRUE(Vibration::Requests().empty());
}

TEST(VibrationTest, KeepsOnlyTheLatestRequests) {
    Vibration::Clear();
    const LogLevel level = Debug::GetLevel();
    // Raising the level keeps the long loop from flooding the log. The level is global, so the
    // earlier value is put back afterwards.
    Debug::SetLevel(LogLevel::Warning);
    for (int i = 1; i <= static_cast<int>(Vibration::MAX_REQUESTS) + 10; ++i) Vibration::Vibrate(i);
    Debug::SetLevel(level);
    const auto requests = Vibration::Requests();
    ASSERT_EQ(requests.size(), Vibration::MAX_REQUESTS);
    // The loop makes ten requests more than fit, so 1 to 10 are pushed out and 11 is the oldest
    // left. The count in the summary still includes the ones dropped.
    EXPECT_EQ(requests.front(), 11);
    EXPECT_EQ(Vibration::Summary()["count"], Vibration::MAX_REQUESTS + 10);
    Vibration::Clear();
}
