/*
 * Logs events through two analytics services and compares what their in-memory journals hold with
 * what the first one wrote to a file in the persistent data folder. The journals are static and
 * outlive a test, so each test clears the ones it reads before it logs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/app/Application.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"

using namespace Platform;

TEST(AnalyticsServiceTest, RecordsInOrderToMemoryAndFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("analytics-" + std::to_string(::getpid()));
    // Clears out leftovers, since old lines in the file would change the count below.
    std::filesystem::remove_all(dir);
    Engine::Application::SetPersistentDataPath(dir);
    AnalyticsService::Journal().Clear();
    GameAnalyticsService::Journal().Clear();

    AnalyticsService::LogEvent("levels_1");
    AnalyticsService::LogEvent("ad_show", {{"type", "video"}, {"placement", "hint"}});
    GameAnalyticsService::Initialize();
    GameAnalyticsService::NewDesignEvent("levels_1");

    const auto events = AnalyticsService::Journal().ToJson();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "levels_1");
    EXPECT_EQ(events[1]["parameters"]["placement"], "hint");
    // The same event name went to both services, yet each journal holds only its own events.
    EXPECT_EQ(GameAnalyticsService::Journal().ToJson()[0]["name"], "levels_1");

    std::ifstream in(dir / "analytics_events.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        // The file must hold the two events of AnalyticsService and not the design event of the
        // other service.
        EXPECT_EQ(j["service"], "analytics");
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    std::filesystem::remove_all(dir);
}

TEST(AnalyticsServiceTest, SafeFromSeveralThreads) {
    AnalyticsService::Journal().Clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) AnalyticsService::LogEvent("e");
        });
    // The count is read after the joins, when the 4 * 100 calls are over. A lost update would
    // leave fewer than 400, and the journal must be able to keep that many.
    for (auto& t : threads) t.join();
    EXPECT_EQ(AnalyticsService::Journal().Events().size(), 400u);
}

TEST(AnalyticsServiceTest, MemoryKeepsTheMostRecentEventsAndTheFileKeepsAll) {
    const auto dir = std::filesystem::temp_directory_path() / ("analytics-bound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Engine::Application::SetPersistentDataPath(dir);
    AnalyticsService::Journal().Clear();
    // 250 more than memory can hold, so events 0 to 249 are dropped and levels_250 becomes the
    // oldest one kept.
    const std::size_t total = EventJournal::MAX_KEPT_EVENTS + 250;
    for (std::size_t i = 0; i < total; ++i) AnalyticsService::LogEvent("levels_" + std::to_string(i));

    const auto events = AnalyticsService::Journal().Events();
    ASSERT_EQ(events.size(), EventJournal::MAX_KEPT_EVENTS);
    EXPECT_EQ(events.front().name, "levels_250");
    EXPECT_EQ(events.back().name, "levels_" + std::to_string(total - 1));
    EXPECT_EQ(AnalyticsService::Journal().DroppedFromMemory(), 250u);

    std::ifstream in(dir / "analytics_events.jsonl");
    std::string line, first;
    std::size_t lines = 0;
    while (std::getline(in, line)) {
        // Only the first line is parsed. It must still be levels_0, which memory has dropped by
        // now.
        if (lines++ == 0) first = nlohmann::json::parse(line)["name"];
    }
    EXPECT_EQ(lines, total);
    EXPECT_EQ(first, "levels_0");
    // Leaves no full journal behind for later tests.
    AnalyticsService::Journal().Clear();
    std::filesystem::remove_all(dir);
}
