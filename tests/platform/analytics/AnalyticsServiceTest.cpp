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
    EXPECT_EQ(GameAnalyticsService::Journal().ToJson()[0]["name"], "levels_1");

    std::ifstream in(dir / "analytics_events.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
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
    for (auto& t : threads) t.join();
    EXPECT_EQ(AnalyticsService::Journal().Events().size(), 400u);
}
