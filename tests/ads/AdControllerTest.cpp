/*
 * Drives AdController through the scripted ad network and checks what it asks of the SDK, which
 * events it logs and when the player's reward runs. SetUp starts one controller in a World; tests
 * then load ads, show them and deliver callbacks by hand, often from a second thread as an SDK
 * would. Results are read from the mediation's journal, the captured events, the dispatcher's
 * queue and the server log. Reward and closed actions wait in that queue until World::Step, so a
 * test has to step before it looks at `ran`.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ads/AdController.h"
#include "ads/AdsAppKey.h"
#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/Application.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"

using Platform::AdCallback;
using Platform::AdMediation;
using Platform::AdTypes;

namespace {

// The mediation, the controller's static state and the event logger are shared by the whole
// process, so SetUp and TearDown both reset them. `first` is the component in the scene, while
// Ads() is the separate handle the game calls.
class AdControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        // Events can be logged from the thread that delivers a callback, which is why the list has
        // a lock.
        AdController::SetEventLoggerForTesting([this](const std::string& name) {
            std::lock_guard lock(eventsMutex);
            events.push_back(name);
        });
        first = Engine::AddComponentTo<AdController>(*world.CreateObject("Ads"));
        world.Step();  // Start: the SDK comes up
    }
    void TearDown() override {
        // The logger captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        AdController::SetEventLoggerForTesting(nullptr);
        AdMediation::Reset();
        AdController::ResetForTesting();
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the lock.
    std::vector<std::string> Events() {
        std::lock_guard lock(eventsMutex);
        return events;
    }
    // Adds up each entry's count instead of counting entries. A negative type matches any type.
    static int Calls(const std::string& name, int type = -1) {
        int n = 0;
        for (const auto& c : AdMediation::Journal().Calls())
            if (c.name == name && (type < 0 || c.type == type)) n += c.count;
        return n;
    }
    // Relies on the scripted mode chosen in SetUp; the pointer is dereferenced unchecked.
    static Platform::ScriptedAdNetwork& Sdk() { return *AdMediation::Scripted(); }
    AdController& Ads() { return *AdController::Instance(); }

    Engine::World world;
    AdController* first = nullptr;
    std::mutex eventsMutex;
    std::vector<std::string> events;
    std::vector<std::string> ran;  // actions that ran, on the main thread only
};

// Compares the whole journal, so an extra, missing or misplaced call fails the test. The two
// permission switches come before Initialize, and the callbacks are set after it.
TEST_F(AdControllerTest, InitialisesTheSdkOnceInOrder) {
    std::vector<std::pair<std::string, int>> got;
    for (const auto& c : AdMediation::Journal().Calls()) got.emplace_back(c.name, c.type);
    const std::vector<std::pair<std::string, int>> want = {
        {"DisableWriteExternalStoragePermissionCheck", -1},
        {"DisableLocationPermissionCheck", -1},
        {"Initialize", 195},
        {"SetBannerCallbacks", -1},
        {"SetInterstitialCallbacks", -1},
        {"SetRewardedVideoCallbacks", -1},
        {"SetAutoCache", 195},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(AdController::isInitialized);
    EXPECT_TRUE(AdController::isAppodealInitialized);
    // The handle is a plain object, not the scene's component.
    EXPECT_NE(AdController::Instance(), first);
    EXPECT_EQ(AdController::Instance()->gameObject, nullptr);
}

TEST_F(AdControllerTest, TheAppKeyIsFortyEightLowerCaseHexCharacters) {
    const std::string key = AdsAppKey();
    EXPECT_EQ(key.size(), 48u);
    // isxdigit also accepts capitals, so the second condition is what limits letters to a to f.
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_EQ(AdController::appKey, key);
}

// The second component stays alive but passive. Destroying it must not take the callbacks away
// from the first, which the reward at the end proves.
TEST_F(AdControllerTest, ASecondControllerNeitherInitialisesAgainNorTakesTheCallbacks) {
    auto* second = Engine::AddComponentTo<AdController>(*world.CreateObject("Ads2"));
    world.Step();
    EXPECT_EQ(Calls("Initialize"), 1);
    EXPECT_EQ(Calls("SetRewardedVideoCallbacks"), 1);
    EXPECT_FALSE(second->IsDestroyed());
    // When the second goes, the SDK still calls the first one back.
    world.Destroy(second->gameObject);
    world.Step();
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Ads().ShowRewardBasedVideo([this] { ran.push_back("reward"); }, nullptr);
    Sdk().FinishVideo();
    world.Step();
    EXPECT_EQ(ran, std::vector<std::string>{"reward"});
}

// The counter belongs to the caller and returns to 0 at every third move, whether or not an ad was
// ready. In the second case move 3 asks in vain, and the next question comes at move 6, not move
// 4, so nine moves give three questions but two shows.
TEST_F(AdControllerTest, InterstitialCadenceEveryThirdMove) {
    struct Case {
        const char* name;
        bool readyAtThird;
    };
    for (const Case c : {Case{"ready", true}, Case{"none ready at the 3rd", false}}) {
        SCOPED_TRACE(c.name);
        AdMediation::Journal().Clear();
        std::int32_t countLevelShowAds = 0;
        std::vector<int> askedAt;
        for (int move = 1; move <= 9; ++move) {
            if (move % 3 == 0 && (move != 3 || c.readyAtThird)) Sdk().CompleteLoad(AdTypes::INTERSTITIAL);
            // OnMoveToNextLevel returns nothing that tells whether it asked, so a rise in the
            // number of IsLoaded calls is taken as the sign.
            const int before = Calls("IsLoaded", AdController::AD_INTERSTITIAL);
            AdController::OnMoveToNextLevel(countLevelShowAds);
            if (Calls("IsLoaded", AdController::AD_INTERSTITIAL) > before) askedAt.push_back(move);
            // The ad has to leave the screen before the next one can be loaded and shown.
            if (AdMediation::View().fullscreenType) Sdk().CloseInterstitial();
        }
        EXPECT_EQ(askedAt, (std::vector<int>{3, 6, 9}));
        EXPECT_EQ(countLevelShowAds, 0);
        EXPECT_EQ(Calls("Show", AdController::AD_INTERSTITIAL), c.readyAtThird ? 3 : 2);
    }
}

// A precache ad counts as loaded for the SDK but is not enough for the controller. In both refused
// cases it makes one Cache request and logs nothing; a full ad is shown without a Cache request.
TEST_F(AdControllerTest, ShowInterstitialNeedsAFullAd) {
    struct Case {
        const char* name;
        bool loaded;
        bool precache;
        bool shown;
    };
    for (const Case c :
         {Case{"none", false, false, false}, Case{"precache", true, true, false}, Case{"full", true, false, true}}) {
        SCOPED_TRACE(c.name);
        AdMediation::Journal().Clear();
        events.clear();
        if (c.loaded) Sdk().CompleteLoad(AdTypes::INTERSTITIAL, c.precache);
        EXPECT_EQ(Ads().ShowInterstitial(), c.shown);
        EXPECT_EQ(Calls("Show", 3), c.shown ? 1 : 0);
        EXPECT_EQ(Calls("Cache", 3), c.shown ? 0 : 1);
        EXPECT_EQ(Events(), c.shown ? std::vector<std::string>{"show_interstitial"} : std::vector<std::string>{});
        // Only a shown ad needs closing.
        if (c.shown) Sdk().CloseInterstitial();
    }
}

// A refused call must leave the stored actions alone. If the second call replaced them, finishing
// the first video would run reward2 and closed2.
TEST_F(AdControllerTest, NoVideoMeansNothingStoredShownOrLogged) {
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Ads().ShowRewardBasedVideo([this] { ran.push_back("reward1"); }, [this] { ran.push_back("closed1"); });
    EXPECT_EQ(Events(), std::vector<std::string>{"show_rewarded"});
    // The first video is on screen and no other is loaded: this call does nothing.
    EXPECT_FALSE(Ads().RewardBasedVideoIsLoaded());
    Ads().ShowRewardBasedVideo([this] { ran.push_back("reward2"); }, [this] { ran.push_back("closed2"); });
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(Calls("Show", 128), 1);
    Sdk().FinishVideo();
    world.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"reward1", "closed1"}));
}

// There is one pair of stored actions, not a queue: the second successful show replaces the first
// pair, so reward1 never runs. Null stands for no closed action.
TEST_F(AdControllerTest, TwoShowsBeforeAnyCallbackRewardTheSecondOnly) {
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Ads().ShowRewardBasedVideo([this] { ran.push_back("reward1"); }, nullptr);
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);  // the next one arrives while the first plays
    Ads().ShowRewardBasedVideo([this] { ran.push_back("reward2"); }, nullptr);
    Sdk().FinishVideo();
    world.Step();
    EXPECT_EQ(ran, std::vector<std::string>{"reward2"});
    // The actions stay stored: a stray duplicate runs them again.
    Sdk().Deliver(AdCallback::RewardedVideoFinished);
    world.Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"reward2", "reward2"}));
}

// Callbacks arrive on a thread of their own and must only queue work there; the actions run at the
// next Step, in the order the callbacks came. The controller does not sort them: closed before
// finished gives closed, then reward.
TEST_F(AdControllerTest, RewardAndClosedStepsRunLaterOnTheMainThreadInDeliveryOrder) {
    struct Case {
        const char* name;
        std::vector<AdCallback> callbacks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"finished then closed",
         {AdCallback::RewardedVideoFinished, AdCallback::RewardedVideoClosed},
         {"reward", "closed"}},
        {"closed alone (skipped)", {AdCallback::RewardedVideoClosed}, {"closed"}},
        {"closed before finished",
         {AdCallback::RewardedVideoClosed, AdCallback::RewardedVideoFinished},
         {"closed", "reward"}},
    };
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
        Ads().ShowRewardBasedVideo([&] { ran.push_back("reward"), threads.push_back(std::this_thread::get_id()); },
                                   [&] { ran.push_back("closed"), threads.push_back(std::this_thread::get_id()); });
        // Loading, the show call and its shown callback queued their server-log records.
        const std::size_t queuedBefore = Engine::MainThreadDispatcher::Pending();
        std::thread sdk([&] {
            for (AdCallback cb : c.callbacks) Sdk().Deliver(cb);
        });
        // Joining before any check means both callbacks are fully delivered and `ran` is not read
        // while that thread is working.
        sdk.join();
        EXPECT_TRUE(ran.empty());  // nothing ran on the SDK's thread
        // One step per callback, plus the server-log record of a finished video.
        const auto finished = static_cast<std::size_t>(
            std::count(c.callbacks.begin(), c.callbacks.end(), AdCallback::RewardedVideoFinished));
        // For finished then closed this is 2 callbacks plus 1 record, so 3; for closed alone it is
        // 1.
        EXPECT_EQ(Engine::MainThreadDispatcher::Pending() - queuedBefore, c.callbacks.size() + finished);
        world.Step();
        EXPECT_EQ(ran, c.expected);
        // Whatever this adds to `ran` is wiped at the start of the next case.
        Sdk().CloseVideo();  // take the video off screen for the next case
        world.Step();
    }
    for (auto id : threads) EXPECT_EQ(id, mainThread);
}

// One row per callback, each with its full effect: the event logged, the SDK call made and the
// number of records queued. An empty string means the list must be empty, so an unexpected event
// or call fails too. A closed or expired interstitial asks for the next one, while an expired
// rewarded video causes nothing.
TEST_F(AdControllerTest, CallbackReactions) {
    struct Case {
        AdCallback callback;
        const char* event;    // logged, or ""
        const char* sdkCall;  // made on the SDK, or ""
        int type;
        std::size_t records;  // server-log records handed to the main thread
    };
    const Case cases[] = {
        {AdCallback::RewardedVideoClicked, "rewarded_clicked", "", -1, 1},
        {AdCallback::InterstitialClicked, "interstitial_clicked", "", -1, 1},
        {AdCallback::BannerClicked, "banner_clicked", "", -1, 1},
        {AdCallback::InterstitialClosed, "", "Cache", 3, 0},
        {AdCallback::InterstitialExpired, "", "Cache", 3, 0},
        {AdCallback::RewardedVideoLoaded, "", "", -1, 1},
        {AdCallback::RewardedVideoExpired, "", "", -1, 0},
        {AdCallback::InterstitialFailedToLoad, "", "", -1, 1},
        {AdCallback::BannerFailedToLoad, "", "", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Platform::AdCallbackName(c.callback)));
        AdMediation::Journal().Clear();
        events.clear();
        // Joined at once, so the effects on the SDK's thread are complete before they are read.
        std::thread([&] { Sdk().Deliver(c.callback); }).join();
        EXPECT_EQ(Events(), *c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
        std::vector<std::string> calls;
        for (const auto& e : AdMediation::Journal().Calls()) calls.push_back(e.name);
        EXPECT_EQ(calls, *c.sdkCall ? std::vector<std::string>{c.sdkCall} : std::vector<std::string>{});
        if (*c.sdkCall) {
            EXPECT_EQ(AdMediation::Journal().Calls()[0].type, c.type);
        }
        // Compared as an absolute number, unlike the test above, because each row ends by draining
        // the queue.
        EXPECT_EQ(Engine::MainThreadDispatcher::Pending(), c.records);
        Engine::MainThreadDispatcher::Drain();
    }
}

// Loading alone leads to the show, with no call from the game. The question and the show use
// different type numbers, 4 and 8, so the two are checked separately.
TEST_F(AdControllerTest, ALoadedBannerIsShownAtTheBottomAtOnce) {
    AdMediation::Journal().Clear();
    Sdk().CompleteLoad(AdTypes::BANNER_VIEW);
    const auto calls = AdMediation::Journal().Calls();
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "IsLoaded");
    EXPECT_EQ(calls[0].type, 4);
    EXPECT_EQ(calls[1].name, "Show");
    EXPECT_EQ(calls[1].type, 8);
    EXPECT_EQ(calls[1].detail, "default");
    EXPECT_TRUE(AdMediation::View().bannerVisible);
    Ads().HideBanner();
    EXPECT_FALSE(AdMediation::View().bannerVisible);
}

// Logging is a side effect: when it throws, the interstitial is still shown, the reward still runs
// and the click callbacks return normally.
TEST_F(AdControllerTest, ExceptionsFromEventLoggingAreDropped) {
    AdController::SetEventLoggerForTesting([](const std::string&) { throw std::runtime_error("analytics down"); });
    Sdk().CompleteLoad(AdTypes::INTERSTITIAL);
    EXPECT_TRUE(Ads().ShowInterstitial());
    Sdk().CloseInterstitial();
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    EXPECT_NO_THROW(Ads().ShowRewardBasedVideo([this] { ran.push_back("reward"); }, nullptr));
    EXPECT_NO_THROW(first->onBannerClicked());
    EXPECT_NO_THROW(first->onRewardedVideoClicked());
    Sdk().FinishVideo();
    world.Step();
    EXPECT_EQ(ran, std::vector<std::string>{"reward"});
}

// The server-log record of each callback: the ad unit of its format, and
// revenue only where the ad earned it.
TEST_F(AdControllerTest, AdRecordsNameTheFormatsUnitAndCarryRevenueOnlyForRewards) {
    // The log's files go to a folder of this test's own.
    const std::filesystem::path previousData = Engine::Application::PersistentDataPath();
    // mkdtemp writes the unique name over the six X characters, so the template has to be a string
    // that can be changed.
    std::string folder = (std::filesystem::temp_directory_path() / "ad-records-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    Engine::Application::SetPersistentDataPath(folder);
    // Follows the change of path, so the log starts afresh with the new folder in place.
    Analytics::ServerAnalytics::ResetForTesting();
    struct Case {
        AdCallback callback;
        const char* unit;
        const char* state;
        bool earns;
    };
    const Case cases[] = {
        {AdCallback::RewardedVideoLoaded, AdMediation::REWARDED_VIDEO_UNIT, "loadsuccess", false},
        {AdCallback::RewardedVideoFailedToLoad, AdMediation::REWARDED_VIDEO_UNIT, "loadfail", false},
        {AdCallback::RewardedVideoFinished, AdMediation::REWARDED_VIDEO_UNIT, "canreachreward", true},
        {AdCallback::InterstitialFailedToLoad, AdMediation::INTERSTITIAL_UNIT, "loadfail", false},
        {AdCallback::InterstitialShown, AdMediation::INTERSTITIAL_UNIT, "show", false},
        {AdCallback::BannerLoaded, AdMediation::BANNER_UNIT, "loadsuccess", false},
        {AdCallback::BannerClicked, AdMediation::BANNER_UNIT, "clickad", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Platform::AdCallbackName(c.callback)));
        // Records pile up from row to row, so each row checks for exactly one more and reads the
        // last.
        const std::size_t before = Analytics::ServerAnalytics::AnalyticsAds().Size();
        Sdk().Deliver(c.callback);  // the record is made on the main thread, wherever the callback comes from
        Engine::MainThreadDispatcher::Drain();
        const auto records = Analytics::ServerAnalytics::AnalyticsAds().Records();
        ASSERT_EQ(records.size(), before + 1);
        const auto record = nlohmann::json::parse(records.back());
        EXPECT_EQ(record["adId"], c.unit);
        EXPECT_EQ(record["state"], c.state);
        EXPECT_EQ(record["revenue"], c.earns ? AdMediation::Settings().adPrice : 0.0);
        // With a price of zero the revenue check could not tell an earning callback from the
        // others.
        EXPECT_GT(AdMediation::Settings().adPrice, 0.0);
    }
    // The path is put back before the folder is deleted, so later tests do not write to a folder
    // that is gone.
    Engine::Application::SetPersistentDataPath(previousData);
    Analytics::ServerAnalytics::ResetForTesting();
    std::error_code ec;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // does not fail the test.
    std::filesystem::remove_all(folder, ec);
}

// A placement covers the time from the show call until the video closes or fails to show. In the
// first case request, show, click and reward carry hint; the load and the click after the close
// carry none. Closed and show failed end the placement without a record of their own, so they do
// not appear in the expected lists.
TEST_F(AdControllerTest, APlacementMarksTheRecordsOfItsShowWhateverThreadTheyArriveOnAndEndsWithIt) {
    const std::filesystem::path previousData = Engine::Application::PersistentDataPath();
    std::string folder = (std::filesystem::temp_directory_path() / "ad-placement-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    Engine::Application::SetPersistentDataPath(folder);
    Analytics::ServerAnalytics::ResetForTesting();
    struct Case {
        const char* name;
        const char* placement;
        std::vector<AdCallback> callbacks;  // after the show call, on the SDK's thread
        std::vector<std::string> expected;  // "<state> <placement or ->"
    };
    const Case cases[] = {
        {"watched with a click",
         AdController::PLACEMENT_HINT,
         {AdCallback::RewardedVideoClicked, AdCallback::RewardedVideoFinished, AdCallback::RewardedVideoClosed,
          AdCallback::RewardedVideoLoaded, AdCallback::RewardedVideoClicked},
         {"request hint", "show hint", "clickad hint", "canreachreward hint", "loadsuccess -", "clickad -"}},
        {"closed early",
         AdController::PLACEMENT_UNLOCK,
         {AdCallback::RewardedVideoClosed, AdCallback::RewardedVideoFinished},
         {"request unlock", "show unlock", "canreachreward -"}},
        {"the show failed",
         AdController::PLACEMENT_SKIP,
         {AdCallback::RewardedVideoShowFailed, AdCallback::RewardedVideoClicked},
         {"request skip", "show skip", "clickad -"}},
        {"asked for nothing in particular",
         "",
         {AdCallback::RewardedVideoFinished},
         {"request -", "show -", "canreachreward -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
        // The load queues a record too; draining it now keeps it out of the count taken next.
        Engine::MainThreadDispatcher::Drain();
        const std::size_t before = Analytics::ServerAnalytics::AnalyticsAds().Size();
        Ads().ShowRewardBasedVideo([] {}, [] {}, c.placement);
        std::thread([&] {
            for (AdCallback cb : c.callbacks) Sdk().Deliver(cb);
        }).join();
        // The records are made only here, after every callback has arrived, the closing one
        // included. Those from before the close still have to show the placement, so it must be
        // taken when the callback comes in and not when the record is made.
        Engine::MainThreadDispatcher::Drain();
        std::vector<std::string> got;
        const auto records = Analytics::ServerAnalytics::AnalyticsAds().Records();
        for (std::size_t i = before; i < records.size(); ++i) {
            const auto r = nlohmann::json::parse(records[i]);
            // A record without a placement lacks the field, and the default turns that into a
            // dash.
            got.push_back(r["state"].get<std::string>() + " " + r.value("placement", std::string("-")));
        }
        EXPECT_EQ(got, c.expected);
        // Clears the screen and the queue, so that the next case starts with neither a video nor
        // records left over.
        Sdk().CloseVideo();
        Engine::MainThreadDispatcher::Drain();
    }
    Engine::Application::SetPersistentDataPath(previousData);
    Analytics::ServerAnalytics::ResetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
