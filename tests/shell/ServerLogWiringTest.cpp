#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdController.h"
#include "analytics/InitGA.h"
#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/Application.h"
#include "engine/core/ObjectInfo.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "levels/core/LevelManager.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/GameAnalyticsService.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/EventLogServer.h"
#include "tests/support/SdkSandbox.h"

using Analytics::ServerAnalytics;
using Engine::PlayerPrefs;
using Platform::AdMediation;
using Platform::AdTypes;

namespace {

std::vector<std::string> warnings;
void CaptureWarnings(Engine::LogLevel level, std::string_view line) {
    if (level >= Engine::LogLevel::Warning) warnings.emplace_back(line);
}

// The real scenes with the ad network under the test's control and a fresh
// data folder, so the server log starts empty.
class ServerLogWiringTest : public ShellFixture {
protected:
    void SetUp() override {
        sandbox = std::make_unique<SdkTest::SdkSandbox>();
        ShellFixture::SetUp();
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        s.adPrice = 0.0125;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        GamePlayManager::countLevelShowAds = 0;
        ServerAnalytics::ResetForTesting();
    }
    void TearDown() override {
        Engine::Debug::SetCaptureSink(nullptr);
        ServerAnalytics::ResetForTesting();
        ZendrikSDK::RemoteConfigManager::Reset();
        ZendrikSDK::RemoteConfigManager::Service().SetDefaults({});
        Engine::BackendAddress::Set("");
        ShellFixture::TearDown();
        AdMediation::Reset();
        AdController::ResetForTesting();
        sandbox.reset();
    }
    static Platform::ScriptedAdNetwork& Sdk() { return *AdMediation::Scripted(); }

    // (level, result) of each queued gameplay record, once the file holds them.
    static std::vector<std::pair<int, std::string>> GameplayRecords() {
        ServerAnalytics::WaitForWrites();
        std::vector<std::pair<int, std::string>> out;
        for (const auto& text : ServerAnalytics::AnalyticsLevel().Records()) {
            const auto data = nlohmann::json::parse(text)["data"];
            out.emplace_back(data["level"].get<int>(), data["result"].get<std::string>());
        }
        return out;
    }
    void Win(GamePlayManager& gpm) {
        gpm.levelManager->ShowSuccess();
        world->RunFor(1.1f);
    }
    std::unique_ptr<SdkTest::SdkSandbox> sandbox;
};

TEST_F(ServerLogWiringTest, TheSplashStartsGameAnalyticsSoLevelEventsNeedNoWarning) {
    warnings.clear();
    Engine::Debug::SetCaptureSink(&CaptureWarnings);
    StartSplash();
    ASSERT_NE(world->Find("InitGA"), nullptr);
    world->RunFor(4.1f);
    world->Step();
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_TRUE(Platform::GameAnalyticsService::IsInitialized());
    for (const auto& line : warnings) EXPECT_EQ(line.find("before start"), std::string::npos) << line;
    // The starter survives the scene load; the next splash's own starter
    // removes itself (its object stays), so one component is left.
    EXPECT_EQ(world->FindObjectsOfType<Analytics::InitGA>().size(), 1u);
    ASSERT_TRUE(world->LoadSceneNow("Splash"));
    world->Step();
    EXPECT_EQ(world->FindObjectsOfType<Analytics::InitGA>().size(), 1u);
    int objects = 0;
    for (Engine::GameObject* object : world->Objects())
        if (Engine::NameOf(object) == "InitGA" && !Engine::IsPendingDestroy(object)) ++objects;
    EXPECT_EQ(objects, 2);
}

TEST_F(ServerLogWiringTest, LevelsLogStartWinAndFirstPassOrReplayAndASkipLogsTheLevelAsLost) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 1);
    using Record = std::pair<int, std::string>;
    EXPECT_EQ(GameplayRecords(), (std::vector<Record>{{1, "START_LEVEL"}}));
    Win(gpm);
    EXPECT_EQ(GameplayRecords(), (std::vector<Record>{{1, "START_LEVEL"}, {1, "WIN"}, {1, "PASS_FIRSTTIME"}}));

    // With the stored progress further on, a win does not advance it (no
    // first pass) and a level set up below it is a replay.
    gpm.ClickButtonNext();
    world->Step();
    PlayerPrefs::SetInt(GameManager::LevelKey(Chapter::Max), 5);
    Win(gpm);
    PlayerPrefs::SetInt(GameManager::LevelKey(Chapter::Max), 5);
    gpm.ClickButtonNext();
    world->Step();
    auto records = GameplayRecords();
    EXPECT_EQ(std::vector<Record>(records.begin() + 3, records.end()),
              (std::vector<Record>{{2, "START_LEVEL"}, {2, "WIN"}, {3, "REPLAY"}}));

    // A skip: the video's own ad records, the skipped level as lost (no win), then the next level's start.
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    world->Step();
    gpm.ClickButtonSkip();
    ASSERT_TRUE(Sdk().FinishVideo());
    world->RunFor(0.2f);
    records = GameplayRecords();
    EXPECT_EQ(std::vector<Record>(records.begin() + 6, records.end()),
              (std::vector<Record>{{3, "LOSE"}, {4, "START_LEVEL"}}));
    std::vector<std::string> ads;
    for (const auto& text : ServerAnalytics::AnalyticsAds().Records()) {
        const auto r = nlohmann::json::parse(text);
        ads.push_back(r["adType"].get<std::string>() + " " + r["state"].get<std::string>());
    }
    // The skip was the third move: it also asked for an interstitial (none loaded).
    EXPECT_EQ(ads, (std::vector<std::string>{"videorewarded loadsuccess", "videorewarded request", "videorewarded show",
                                             "videorewarded canreachreward", "inter request"}));
}

TEST_F(ServerLogWiringTest, AHeadlessRunUploadsLevelOneAndTheFirstInterstitialInTheOrderTheyHappened) {
    EventLogServer server;
    Engine::BackendAddress::Set(server.BaseUrl());
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 1);
    // The splash's start-up set the remote defaults and tried to register with
    // this server (which only takes event logs): switch the log on by hand.
    ZendrikSDK::RemoteConfigManager::isFirebaseInitialized.store(true);
    ZendrikSDK::RemoteConfigManager::Service().SetDefaults(
        {{ZendrikSDK::RemoteConfigManager::ENABLE_SERVER_ANALYTICS, true}});
    ZendrikSDK::CorvanePlayerPrefs::PlayerId(77);
    ServerAnalytics::isGameServicesInitialized(true);
    Sdk().CompleteLoad(AdTypes::INTERSTITIAL);
    world->Step();  // the loaded callback's record is made on the main thread
    for (int level = 1; level <= 3; ++level) {
        Win(gpm);
        gpm.ClickButtonNext();  // the third move asks for the interstitial
        world->RunFor(0.2f);
    }
    ASSERT_EQ(AdMediation::View().fullscreenType, AdTypes::INTERSTITIAL);
    // Ten gameplay records: two uploads of each channel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((server.Count("/v4/eventlog/level") < 2 || server.Count("/v4/eventlog/ad") < 2 ||
            ServerAnalytics::AnalyticsAds().UploadInFlight()) &&
           std::chrono::steady_clock::now() < deadline) {
        world->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    struct Event {
        double at;
        std::string what;
    };
    std::vector<Event> events;
    for (const auto& post : server.Posts()) {
        for (const auto& r : post.events) {
            EXPECT_EQ(r["userId"], 77);
            if (r.contains("data"))
                events.push_back({r["eventAt"].get<double>(), "level " + std::to_string(r["data"]["level"].get<int>()) +
                                                                  " " + r["data"]["result"].get<std::string>()});
            else {
                // Every ad record names its format's unit; only impressions and rewards earn.
                const std::string state = r["state"];
                const bool earns = state == "impression" || state == "canreachreward";
                EXPECT_EQ(r["revenue"], earns ? 0.0125 : 0.0) << state;
                EXPECT_EQ(r["adId"], r["adType"] == "inter"           ? AdMediation::INTERSTITIAL_UNIT
                                     : r["adType"] == "videorewarded" ? AdMediation::REWARDED_VIDEO_UNIT
                                                                      : AdMediation::BANNER_UNIT)
                    << r["adType"];
                if (r["adType"] != "inter") continue;
                EXPECT_EQ(r["adPlatform"], AdMediation::MEDIATION_NAME);
                EXPECT_EQ(r["adNetwork"], AdMediation::NETWORK_NAME);
                EXPECT_EQ(r["currency"], "USD");
                events.push_back({r["eventAt"].get<double>(), "inter " + state});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    std::vector<std::string> order;
    for (const auto& e : events)
        if (e.what.rfind("level 1 ", 0) == 0 || e.what.rfind("inter ", 0) == 0) order.push_back(e.what);
    EXPECT_EQ(order, (std::vector<std::string>{"level 1 START_LEVEL", "inter loadsuccess", "level 1 WIN",
                                               "level 1 PASS_FIRSTTIME", "inter request", "inter show"}));
    // The first interstitial's records all reached the backend.
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 0u);
}

}  // namespace
