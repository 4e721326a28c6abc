/*
 * Drives AdMediation through simulated time and checks what it reports, shows and journals. Most
 * tests call Start with either automatic settings, where loads and endings follow from the
 * configured delays, or scripted ones, where the test triggers each event through Scripted().
 * Callbacks arrive in a RecordingAdListener, the screen is inspected through named objects in the
 * World, and the journal gives a second record of calls and callbacks. AdMediation is static state
 * shared by the tests, so each run begins and ends with Reset. The settings tests and the overlay
 * test stand apart from the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/automation/StateDump.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/AdsDump.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "tests/platform/ads/RecordingAdListener.h"

namespace Platform::Testing {
namespace {

constexpr const char* KEY = "0123456789abcdef0123456789abcdef0123456789abcdef";
// The mask of the three kinds of ad under test; the dump test sees it as the number 195.
constexpr int ALL = AdTypes::INTERSTITIAL | AdTypes::BANNER_VIEW | AdTypes::REWARDED_VIDEO;

int Count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

class AdMediationTest : public ::testing::Test {
protected:
    // The order matters to the dump test: after Reset, the three callback setters are journal
    // entries 0 to 2, Initialize is entry 3 and SetAutoCache is entry 4. Adding a call here shifts
    // those indices.
    void Start(AdSettings settings) {
        AdMediation::Reset(settings);
        AdMediation::SetBannerCallbacks(&listener);
        AdMediation::SetInterstitialCallbacks(&listener);
        AdMediation::SetRewardedVideoCallbacks(&listener);
        AdMediation::Initialize(KEY, ALL, true);
        AdMediation::SetAutoCache(ALL, true);
    }
    // Times are in seconds of World time. A first load ends at 0.5, a retry follows a failure by
    // 1.0, a video lasts 2.0 and an interstitial 1.0. The run lengths in the tests are chosen to
    // land just before or just after these moments.
    static AdSettings Automatic(double fill, double precache = 0.0) {
        AdSettings s;
        s.loadDelay = 0.5, s.fillRate = fill, s.precacheShare = precache, s.videoSeconds = 2.0;
        s.interstitialSeconds = 1.0, s.retryDelay = 1.0;
        return s;
    }
    static void Click(const char* name) {
        auto* go = Engine::World::Current().Find(name);
        // A fatal assertion leaves only this helper, so the calling test carries on after a
        // missing object; it also requires the helper to return void.
        ASSERT_NE(go, nullptr) << name;
        Engine::ComponentOf<Engine::Button>(go)->Click();
    }
    // Runs before the fixture's members are destroyed, so the mediation is reset while the
    // listener and the World it was using still exist.
    void TearDown() override { AdMediation::Reset(); }

    Engine::World world;
    RecordingAdListener listener;
};

TEST_F(AdMediationTest, LoadsByItselfAfterTheDelayOnTheSdkThread) {
    Start(Automatic(1.0));
    // 0.45 s is short of the 0.5 s load delay; the further 0.1 s below brings the time to 0.55 and
    // past it.
    world.RunFor(0.45f);
    EXPECT_FALSE(AdMediation::IsLoaded(AdTypes::REWARDED_VIDEO));
    EXPECT_TRUE(listener.All().empty());
    world.RunFor(0.1f);
    EXPECT_TRUE(AdMediation::IsLoaded(AdTypes::INTERSTITIAL));
    EXPECT_TRUE(AdMediation::IsLoaded(AdTypes::BANNER));
    EXPECT_TRUE(AdMediation::CanShow(AdTypes::REWARDED_VIDEO));
    EXPECT_FALSE(AdMediation::IsPrecache(AdTypes::INTERSTITIAL));
    const auto seen = listener.All();
    // One loaded callback for each of the three kinds in ALL. The size is asserted before the
    // journal's front entry is read.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& s : seen) EXPECT_NE(s.thread, std::this_thread::get_id()) << s.name;
    EXPECT_EQ(AdMediation::Journal().Callbacks().front().thread, "sdk");
}

TEST_F(AdMediationTest, NoFillReportsFailuresAndRetries) {
    // A fill rate of 0 makes each load attempt fail, so the retry delay alone sets the number of
    // failures.
    Start(Automatic(0.0));
    world.RunFor(2.6f);  // tries at 0.5, 1.5 and 2.5
    EXPECT_FALSE(AdMediation::IsLoaded(AdTypes::INTERSTITIAL));
    EXPECT_EQ(Count(listener.Names(), "onInterstitialFailedToLoad"), 3);
    EXPECT_EQ(Count(listener.Names(), "onRewardedVideoLoaded"), 0);
}

// With both delays at 0 a failed load is due again at once. The retry has to wait for the next
// tick, or a single frame would never finish.
TEST_F(AdMediationTest, ZeroDelaysWithNoFillRetryOncePerTickAndFramesGoOn) {
    AdSettings s = Automatic(0.0);
    s.loadDelay = 0.0;
    s.retryDelay = 0.0;
    Start(s);
    const auto started = std::chrono::steady_clock::now();
    constexpr int FRAMES = 30;
    for (int i = 0; i < FRAMES; ++i) world.Step();
    // A busy loop would hold each frame for the 2 s delivery wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // About one failure per frame is expected. The bounds allow 28 to 31 for 30 frames, which
    // leaves room for the start and for the last delivery.
    const int failures = Count(listener.Names(), "onInterstitialFailedToLoad");
    EXPECT_GE(failures, FRAMES - 2);
    EXPECT_LE(failures, FRAMES + 1);
    EXPECT_EQ(Count(listener.Names(), "onInterstitialLoaded"), 0);
}

TEST_F(AdMediationTest, TheJournalKeepsTheMostRecentEntriesAndCountsTheRest) {
    AdSettings s;
    s.mode = AdMode::Scripted;
    Start(s);
    // Start has already journalled its own calls, which would spoil the exact dropped counts
    // checked below.
    AdMediation::Journal().Clear();
    // Five times the capacity, so four fifths of the calls and of the callbacks must be dropped
    // and counted.
    const std::size_t total = AdJournal::MAX_ENTRIES * 5;
    for (std::size_t i = 0; i < total; ++i) {
        // Alternating queries are not folded into one entry.
        AdMediation::IsLoaded(i % 2 == 0 ? AdTypes::INTERSTITIAL : AdTypes::BANNER);
        AdMediation::Scripted()->FailLoad(i % 2 == 0 ? AdTypes::INTERSTITIAL : AdTypes::BANNER);
    }
    const AdJournal& journal = AdMediation::Journal();
    EXPECT_EQ(journal.Calls().size(), AdJournal::MAX_ENTRIES);
    EXPECT_EQ(journal.DroppedCalls(), total - AdJournal::MAX_ENTRIES);
    EXPECT_EQ(journal.Callbacks().size(), AdJournal::MAX_ENTRIES);
    // The last index has to be odd for a banner failure to come last, which holds while
    // MAX_ENTRIES is even.
    EXPECT_EQ(journal.Callbacks().back().name, "onBannerFailedToLoad");
    const auto json = journal.ToJson();
    EXPECT_EQ(json["droppedCallbacks"], total - AdJournal::MAX_ENTRIES);
    EXPECT_EQ(json["calls"].size(), AdJournal::MAX_ENTRIES);
}

TEST_F(AdMediationTest, APrecacheAdIsReplacedByAFullOne) {
    // A precache share of 1.0 makes the first filled ad a precache one. The full ad needs another
    // load delay, so it arrives at about 0.5 + 0.5 = 1.0 s, before the second check at 1.05 s.
    Start(Automatic(1.0, 1.0));
    world.RunFor(0.55f);
    EXPECT_TRUE(AdMediation::IsPrecache(AdTypes::INTERSTITIAL));
    world.RunFor(0.5f);
    EXPECT_TRUE(AdMediation::IsLoaded(AdTypes::INTERSTITIAL));
    EXPECT_FALSE(AdMediation::IsPrecache(AdTypes::INTERSTITIAL));
    std::vector<bool> flags;
    for (const auto& s : listener.All())
        if (s.name == "onInterstitialLoaded") flags.push_back(s.flag);
    // Both ads are announced: the precache one with true, its replacement with false.
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST_F(AdMediationTest, SameSeedSameRun) {
    // Start resets the mediation with equal settings, including the default seed, so the second
    // run must make the same random choices although the World's clock has moved on. The journal
    // is compared because the listener keeps the entries of both runs.
    auto run = [&] {
        Start(Automatic(0.5, 0.5));
        world.RunFor(6.0f);
        return AdMediation::Journal().ToJson()["callbacks"].dump();
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
    // Guards against an empty comparison: at half fill, at least one load in the run has to fail.
    EXPECT_NE(first.find("onInterstitialFailedToLoad"), std::string::npos);
}

TEST_F(AdMediationTest, RewardedVideoPlayedToTheEndReportsFinishedThenClosed) {
    Start(Automatic(1.0));
    world.RunFor(0.6f);
    ASSERT_TRUE(AdMediation::Show(AdTypes::REWARDED_VIDEO));
    EXPECT_FALSE(AdMediation::IsLoaded(AdTypes::REWARDED_VIDEO));  // used up; the next one is loading
    // The overlay's objects are looked up only after a frame has run.
    world.Step();
    auto* screen = Engine::World::Current().Find("AdOverlay/adScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(Engine::IsActiveInHierarchy(screen));
    EXPECT_EQ(AdMediation::View().fullscreenType, AdTypes::REWARDED_VIDEO);
    // 2.1 s is just past the 2.0 s video, so it ends without a click.
    world.RunFor(2.1f);
    const auto names = listener.Names();
    const auto finished = std::find(names.begin(), names.end(), "onRewardedVideoFinished");
    ASSERT_NE(finished, names.end());
    // Finished must not be the last entry, since the next line reads the one after it.
    ASSERT_NE(finished + 1, names.end());
    EXPECT_EQ(*(finished + 1), "onRewardedVideoClosed");
    // The same position is used in All, which works because both lists come from one append-only
    // record. The flag is true for a video watched to its end.
    EXPECT_TRUE(listener.All()[finished + 1 - names.begin()].flag);
    EXPECT_FALSE(Engine::IsActiveInHierarchy(screen));
    EXPECT_TRUE(AdMediation::IsLoaded(AdTypes::REWARDED_VIDEO));  // loaded again meanwhile
}

TEST_F(AdMediationTest, TheCloseControlEndsAVideoEarlyWithClosedOnly) {
    Start(Automatic(1.0));
    world.RunFor(0.6f);
    ASSERT_TRUE(AdMediation::Show(AdTypes::REWARDED_VIDEO));
    // Half of the 2 s video has played. The replacement ad loads about 0.5 s after Show, so its
    // callback comes before the click and the closed callback can be the last one.
    world.RunFor(1.0f);
    Click("adClose");
    world.Step();
    const auto names = listener.Names();
    EXPECT_EQ(Count(names, "onRewardedVideoFinished"), 0);
    ASSERT_EQ(Count(names, "onRewardedVideoClosed"), 1);
    EXPECT_EQ(names.back(), "onRewardedVideoClosed");
    // False tells the game that the video was not watched to its end, so a reward should depend on
    // this flag or on the finished callback.
    EXPECT_FALSE(listener.All().back().flag);
    EXPECT_EQ(AdMediation::View().fullscreenType, AdTypes::NONE);
}

TEST_F(AdMediationTest, InterstitialClosesByItselfAndTapsReportClicks) {
    Start(Automatic(1.0));
    world.RunFor(0.6f);
    EXPECT_FALSE(Engine::World::Current().Find("AdOverlay/adBanner"));  // loaded but not asked for
    ASSERT_TRUE(AdMediation::Show(AdTypes::BANNER_BOTTOM, "default"));
    ASSERT_TRUE(AdMediation::Show(AdTypes::INTERSTITIAL));
    // The refusal is also reported to the listener, as the onRewardedVideoShowFailed counted
    // below.
    EXPECT_FALSE(AdMediation::Show(AdTypes::REWARDED_VIDEO));  // one full-screen ad at a time
    world.Step();
    EXPECT_TRUE(Engine::World::Current().Find("AdOverlay/adBanner"));
    Click("adCard");
    Click("adBanner");
    // Longer than the 1.0 s interstitial, so it closes although it was tapped. The tap reports a
    // click and does not produce a second close.
    world.RunFor(1.1f);
    const auto names = listener.Names();
    for (const char* n : {"onBannerShown", "onInterstitialShown", "onRewardedVideoShowFailed", "onInterstitialClicked",
                          "onBannerClicked", "onInterstitialClosed"})
        EXPECT_EQ(Count(names, n), 1) << n;
    // Hiding by the general banner type also removes a banner that was shown with BANNER_BOTTOM.
    // The overlay follows on the next frame.
    AdMediation::Hide(AdTypes::BANNER);
    world.Step();
    EXPECT_FALSE(Engine::World::Current().Find("AdOverlay/adBanner"));
}

TEST_F(AdMediationTest, NothingLoadsOrShowsBeforeInitialisation) {
    // Start is not used here because it would initialise at once.
    AdMediation::Reset(Automatic(1.0));
    AdMediation::SetAutoCache(ALL, true);
    AdMediation::Cache(AdTypes::INTERSTITIAL);
    world.RunFor(1.0f);
    EXPECT_FALSE(AdMediation::IsLoaded(AdTypes::INTERSTITIAL));
    EXPECT_FALSE(AdMediation::Show(AdTypes::INTERSTITIAL));
    // Automatic caching asked for earlier starts with the initialisation.
    AdMediation::SetInterstitialCallbacks(&listener);
    AdMediation::Initialize(KEY, ALL, true);
    // The load delay counts from Initialize, not from the earlier SetAutoCache, so 0.6 s is enough
    // for the first ad.
    world.RunFor(0.6f);
    EXPECT_TRUE(AdMediation::IsLoaded(AdTypes::INTERSTITIAL));
}

TEST_F(AdMediationTest, ScriptedModeDeliversOnTheCallersThreadOnly) {
    AdSettings s;
    s.mode = AdMode::Scripted;
    Start(s);
    // Automatic caching is on through Start, yet scripted mode ignores it: time alone loads
    // nothing.
    world.RunFor(30.0f);
    EXPECT_TRUE(listener.All().empty());  // nothing happens by itself
    std::thread other([] { AdMediation::Scripted()->CompleteLoad(AdTypes::REWARDED_VIDEO, true); });
    // Read before join, which resets the thread object's id to that of no thread.
    const auto otherId = other.get_id();
    other.join();
    ASSERT_EQ(listener.All().size(), 1u);
    EXPECT_EQ(listener.All()[0].thread, otherId);
    EXPECT_TRUE(listener.All()[0].flag);
    EXPECT_TRUE(AdMediation::IsPrecache(AdTypes::REWARDED_VIDEO));

    EXPECT_FALSE(AdMediation::Scripted()->FinishVideo());  // nothing on screen
    ASSERT_TRUE(AdMediation::Show(AdTypes::REWARDED_VIDEO));
    world.RunFor(30.0f);  // never ends by itself
    EXPECT_EQ(AdMediation::View().fullscreenType, AdTypes::REWARDED_VIDEO);
    EXPECT_TRUE(AdMediation::Scripted()->FinishVideo());
    // One FinishVideo gives both finished and closed. The list also shows that no new load follows
    // the Show in this mode.
    EXPECT_EQ(listener.Names(), (std::vector<std::string>{"onRewardedVideoLoaded", "onRewardedVideoShown",
                                                          "onRewardedVideoFinished", "onRewardedVideoClosed"}));
}

TEST_F(AdMediationTest, ARemovedReceiverIsNotCalled) {
    AdSettings s;
    s.mode = AdMode::Scripted;
    Start(s);
    RecordingAdListener other;
    // Receivers are matched by address, so passing a different listener leaves the registered one
    // in place.
    AdMediation::RemoveCallbacks(&other, &other, &other);  // not the registered one: no effect
    AdMediation::Scripted()->Deliver(AdCallback::BannerClicked);
    AdMediation::RemoveCallbacks(&listener, &listener, &listener);
    AdMediation::Scripted()->Deliver(AdCallback::BannerClicked);
    // One entry for two deliveries: the first came before the real removal and the second after
    // it.
    EXPECT_EQ(listener.Names(), std::vector<std::string>{"onBannerClicked"});
}

TEST_F(AdMediationTest, DumpListsCallsAndCallbacksInOrder) {
    AdSettings s;
    s.mode = AdMode::Scripted;
    Start(s);
    AdMediation::Scripted()->CompleteLoad(AdTypes::INTERSTITIAL);
    // Equal queries in a row are folded into one entry with a count, so these five calls take
    // index 5 alone and Show lands at index 6.
    for (int i = 0; i < 5; ++i) AdMediation::IsLoaded(AdTypes::INTERSTITIAL);
    AdMediation::Show(AdTypes::INTERSTITIAL);
    RegisterAdsDump();
    const auto dump = Engine::StateDump::Build(world);
    const auto& ads = dump["ads"];
    const auto& calls = ads["calls"];
    // The dump is const, and reading a const JSON array past its end is undefined, so the size is
    // asserted before the entries are indexed.
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[3]["name"], "Initialize");
    EXPECT_EQ(calls[3]["type"], 195);
    EXPECT_EQ(calls[5]["name"], "IsLoaded");
    EXPECT_EQ(calls[5]["count"], 5);
    EXPECT_EQ(calls[6]["name"], "Show");
    EXPECT_EQ(calls[6]["type"], 3);
    EXPECT_EQ(ads["callbacks"][0]["name"], "onInterstitialLoaded");
    EXPECT_EQ(ads["callbacks"][1]["name"], "onInterstitialShown");
    EXPECT_EQ(ads["state"]["onScreen"], "interstitial");
    // The section is registered globally by RegisterAdsDump, so it is removed again for the tests
    // that follow.
    Engine::StateDump::RemoveSection("ads");
}

// Settings: the file, then options over it.
TEST(AdSettingsTest, FileValuesAndBadInputKeepDefaults) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const auto dir = std::filesystem::temp_directory_path() / ("ads-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "ads.json")
            << R"({"loadDelay": 0.25, "fillRate": 7, "mode": "scripted", "seed": 9, "x": 1})";
        // Values are judged one by one: the fill rate 7 is rejected and the unknown key x is
        // ignored, while the other three still apply. The temporary stream above closed at the end
        // of its statement, so the file is complete here.
        const AdSettings s = AdSettings::Load(dir / "ads.json");
        EXPECT_DOUBLE_EQ(s.loadDelay, 0.25);
        EXPECT_DOUBLE_EQ(s.fillRate, AdSettings{}.fillRate);  // out of range: default kept
        EXPECT_EQ(s.mode, AdMode::Scripted);
        EXPECT_EQ(s.seed, 9u);
    }
    // Opening the stream again truncates the file, so nothing of the earlier settings remains in
    // it.
    std::ofstream(dir / "ads.json") << "{not json";
    EXPECT_DOUBLE_EQ(AdSettings::Load(dir / "ads.json").loadDelay, AdSettings{}.loadDelay);
    EXPECT_DOUBLE_EQ(AdSettings::Load(dir / "missing.json").videoSeconds, AdSettings{}.videoSeconds);
    // Nested far too deep: refused by its depth before anything walks it.
    std::ofstream(dir / "ads.json") << R"({"loadDelay": 0.25, "x": )" << std::string(100000, '[')
                                    << std::string(100000, ']') << "}";
    // The file begins with a valid loadDelay of 0.25, but a refused file is dropped as a whole and
    // the default stays.
    EXPECT_DOUBLE_EQ(AdSettings::Load(dir / "ads.json").loadDelay, AdSettings{}.loadDelay);
    std::filesystem::remove_all(dir);
}

TEST(AdSettingsTest, CommandLineOptions) {
    struct Case {
        const char* option;
        const char* value;
        bool ok;
    };
    // Rejected values cover out of range (1.5 for a share, negative numbers), text that is no
    // number, an unknown mode and an unknown option. Zero is accepted for the precache share.
    const Case cases[] = {
        {"--ads-fill", "1.0", true},   {"--ads-fill", "1.5", false},     {"--ads-delay", "0.5", true},
        {"--ads-delay", "-1", false},  {"--ads-video", "5", true},       {"--ads-video", "five", false},
        {"--ads-precache", "0", true}, {"--ads-mode", "scripted", true}, {"--ads-mode", "live", false},
        {"--ads-seed", "42", true},    {"--ads-seed", "-3", false},      {"--ads-interstitial", "2", true},
        {"--ads-retry", "3", true},    {"--ads-bogus", "1", false},
    };
    for (const Case& c : cases) {
        AdSettings s;
        std::string error;
        EXPECT_EQ(s.ApplyOption(c.option, c.value, error), c.ok) << c.option << " " << c.value;
        // The error text must be set exactly when the option is refused.
        EXPECT_EQ(error.empty(), c.ok) << c.option;
    }
    AdSettings s;
    std::string error;
    // Both options go to one object, so the second must not undo the first.
    s.ApplyOption("--ads-fill", "0.25", error);
    s.ApplyOption("--ads-mode", "scripted", error);
    EXPECT_DOUBLE_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.mode, AdMode::Scripted);
}

}  // namespace
}  // namespace Platform::Testing

namespace Platform::Testing {
namespace {

// Builds its own World because it needs a content folder with a scene to load.
TEST(AdOverlayTest, SurvivesSceneLoadsAndStaysOnTop) {
    const auto dir = std::filesystem::temp_directory_path() / ("ads-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Next.json") << R"({"objects":[{"name":"thing"}]})";
    {
        Engine::WorldOptions options;
        options.contentDir = dir;
        Engine::World world(options);
        AdSettings s;
        s.mode = AdMode::Scripted;
        AdMediation::Reset(s);
        AdMediation::Initialize(KEY, ALL, true);
        AdOverlay* overlay = AdOverlay::Current();
        ASSERT_NE(overlay, nullptr);
        Engine::World::Current().CreateObject("sceneObject");
        // The name maps to scenes/Next.json under the content folder. Loading it destroys the
        // objects of the old scene, here sceneObject, but the overlay must stay the same object.
        ASSERT_TRUE(world.LoadSceneNow("Next"));
        world.Step();
        EXPECT_EQ(AdOverlay::Current(), overlay);
        EXPECT_EQ(Engine::World::Current().Find("sceneObject"), nullptr);
        EXPECT_NE(Engine::World::Current().Find("AdOverlay"), nullptr);
        EXPECT_EQ(AdOverlay::Attach(), overlay);  // one per World
        // Resets while the World is still alive; the World ends with the block.
        AdMediation::Reset();
    }
    EXPECT_EQ(AdOverlay::Current(), nullptr);  // gone with its World
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Platform::Testing
