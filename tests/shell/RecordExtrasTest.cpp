#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdController.h"
#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/settings/PlayerPrefs.h"
#include "levels/core/LevelManager.h"
#include "platform/ads/AdCallback.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/SdkSandbox.h"

using Analytics::ServerAnalytics;
using Engine::PlayerPrefs;
using Platform::AdMediation;
using Platform::AdTypes;

namespace {

// The chapter, hint and skip members of the gameplay records and the
// placement of rewarded-video records, played through the real scenes with
// the ad network under the test's control and a fresh data folder.
class RecordExtrasTest : public ShellFixture {
protected:
    void SetUp() override {
        sandbox = std::make_unique<SdkTest::SdkSandbox>();
        ShellFixture::SetUp();
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        GamePlayManager::countLevelShowAds = 0;
        ServerAnalytics::ResetForTesting();
    }
    void TearDown() override {
        ServerAnalytics::ResetForTesting();
        ShellFixture::TearDown();
        AdMediation::Reset();
        AdController::ResetForTesting();
        sandbox.reset();
    }
    static Platform::ScriptedAdNetwork& Sdk() { return *AdMediation::Scripted(); }

    // The "data" of every queued gameplay record in the order written, once the file holds them.
    static std::vector<nlohmann::ordered_json> GameplayData() {
        ServerAnalytics::WaitForWrites();
        std::vector<nlohmann::ordered_json> out;
        for (const auto& text : ServerAnalytics::AnalyticsLevel().Records())
            out.push_back(nlohmann::ordered_json::parse(text)["data"]);
        return out;
    }
    static std::vector<std::string> GameplayTexts() {
        std::vector<std::string> out;
        for (const auto& data : GameplayData()) out.push_back(data.dump());
        return out;
    }
    // "<adType> <state> <placement or ->" of every queued ad record.
    static std::vector<std::string> AdRecords() {
        ServerAnalytics::WaitForWrites();
        std::vector<std::string> out;
        for (const auto& text : ServerAnalytics::AnalyticsAds().Records()) {
            const auto r = nlohmann::json::parse(text);
            out.push_back(r["adType"].get<std::string>() + " " + r["state"].get<std::string>() + " " +
                          r.value("placement", std::string("-")));
        }
        return out;
    }
    void AddLevel(const std::string& folder, int number) {
        const auto dir = contentDir / "resources" / folder;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(std::filesystem::path(GAME_SOURCE_DIR) / "tests/levels/fixtures/levels/Level1.json",
                                   dir / ("Level" + std::to_string(number) + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Win(GamePlayManager& gpm) {
        gpm.levelManager->ShowSuccess();
        world->RunFor(1.1f);
    }
    void Next(GamePlayManager& gpm) {
        gpm.ClickButtonNext();
        world->Step();
    }
    // A rewarded video for `button` (empty: the skip, asked for by the flow's
    // controller directly), watched to its end or closed early.
    void WatchVideoFor(const std::string& button, bool toTheEnd = true) {
        Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
        world->Step();
        if (button.empty()) GamePlayManager::Instance->ClickButtonSkip();
        else Tap(button);
        world->Step();
        ASSERT_TRUE(toTheEnd ? Sdk().FinishVideo() : Sdk().CloseVideo()) << button;
        world->RunFor(0.2f);
    }
    std::unique_ptr<SdkTest::SdkSandbox> sandbox;
};

TEST_F(RecordExtrasTest, EveryGameplayRecordNamesTheFolderOfTheChapterInPlay) {
    struct Case {
        Chapter chapter;
        int level;
        const char* folder;
    };
    const Case cases[] = {
        {Chapter::Max, 1, "levels"},
        {Chapter::Cheating, 4, "levelschaptercheating"},
        {Chapter::Human, 3, "levelschapterhuman"},
    };
    AddLevel("levelschapterhuman", 3);
    AddLevel("levelschapterhuman", 4);
    for (const Case& c : cases) {
        const std::size_t before = GameplayData().size();
        GamePlayManager& gpm = StartGamePlay(c.chapter, c.level);
        Win(gpm);
        const auto data = GameplayData();
        ASSERT_EQ(data.size(), before + 3) << c.folder;  // start, win, first pass
        for (std::size_t i = before; i < data.size(); ++i) {
            // "level" and "result" stay first; the chapter follows.
            std::vector<std::string> members;
            for (const auto& item : data[i].items()) members.push_back(item.key());
            EXPECT_EQ(members, (std::vector<std::string>{"level", "result", "chapter"})) << data[i].dump();
            EXPECT_EQ(data[i]["chapter"], c.folder) << data[i].dump();
            EXPECT_EQ(data[i]["level"], c.level) << data[i].dump();
        }
    }
}

TEST_F(RecordExtrasTest, TheRecordClosingAnAttemptCarriesItsRewardedHints) {
    // The fixture's main line: 2 erase, 3 search, 4 drag, 5 X-ray, 6 cut (no hint), 7 broken.
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 2);
    // Level 2: a hint watched to its end, then the win.
    WatchVideoFor("btnHint");
    Win(gpm);
    Next(gpm);
    // Level 3: a hint video closed early gives no hint.
    WatchVideoFor("btnHint", /*toTheEnd=*/false);
    Win(gpm);
    Next(gpm);
    // Level 4: a hint, then a skip instead of a win. The scene hides both
    // buttons after a hint, so the skip is asked for as the button would:
    // whatever closes the attempt carries its hints.
    WatchVideoFor("btnHint");
    WatchVideoFor("");
    // Level 5: a skip with no hint, by the player's button.
    WatchVideoFor("btnSkip");
    // Level 6: its mode has no hint, so the watched video gives none.
    WatchVideoFor("btnHint");
    WatchVideoFor("");

    EXPECT_EQ(GameplayTexts(), (std::vector<std::string>{
                                   R"({"level":2,"result":"START_LEVEL","chapter":"levels"})",
                                   R"({"level":2,"result":"WIN","chapter":"levels","hints":1})",
                                   R"({"level":2,"result":"PASS_FIRSTTIME","chapter":"levels"})",
                                   R"({"level":3,"result":"START_LEVEL","chapter":"levels"})",
                                   R"({"level":3,"result":"WIN","chapter":"levels"})",
                                   R"({"level":3,"result":"PASS_FIRSTTIME","chapter":"levels"})",
                                   R"({"level":4,"result":"START_LEVEL","chapter":"levels"})",
                                   R"({"level":4,"result":"LOSE","chapter":"levels","skipped":true,"hints":1})",
                                   R"({"level":5,"result":"START_LEVEL","chapter":"levels"})",
                                   R"({"level":5,"result":"LOSE","chapter":"levels","skipped":true})",
                                   R"({"level":6,"result":"START_LEVEL","chapter":"levels"})",
                                   R"({"level":6,"result":"LOSE","chapter":"levels","skipped":true})",
                               }));
}

TEST_F(RecordExtrasTest, ASkippedLevelIsNeitherWonNorSkippedTwice) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Cheating, 50);  // the chapter's last level
    WatchVideoFor("btnSkip");
    // It stays on screen until the popup; a late win and a second skip reward change nothing.
    gpm.levelManager->ShowSuccess();
    world->RunFor(1.1f);
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    world->Step();
    gpm.ClickButtonSkip();
    ASSERT_TRUE(Sdk().FinishVideo());
    world->RunFor(0.2f);
    EXPECT_EQ(GameplayTexts(), (std::vector<std::string>{
                                   R"({"level":50,"result":"START_LEVEL","chapter":"levelschaptercheating"})",
                                   R"({"level":50,"result":"LOSE","chapter":"levelschaptercheating","skipped":true})",
                               }));
}

TEST_F(RecordExtrasTest, RewardedRecordsOfAShowSayWhatTheVideoPaysFor) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    world->Step();
    Tap("btnHint");
    world->Step();
    Sdk().Deliver(Platform::AdCallback::RewardedVideoClicked);
    ASSERT_TRUE(Sdk().FinishVideo());
    world->RunFor(0.2f);
    Win(gpm);
    Next(gpm);
    WatchVideoFor("btnSkip");
    ASSERT_EQ(gpm.currentLevel, 6);
    // No video loaded: the request still says what it was for.
    Tap("btnSkip");
    world->RunFor(0.2f);
    EXPECT_EQ(AdRecords(), (std::vector<std::string>{
                               "videorewarded loadsuccess -",
                               "videorewarded request hint",
                               "videorewarded show hint",
                               "videorewarded clickad hint",
                               "videorewarded canreachreward hint",
                               "videorewarded loadsuccess -",
                               "videorewarded request skip",
                               "videorewarded show skip",
                               "videorewarded canreachreward skip",
                               "videorewarded request skip",
                           }));
}

TEST_F(RecordExtrasTest, AChapterUnlockPaidByAVideoIsItsPlacement) {
    AddLevel("levelschapterhuman", 1);
    StartSplash();
    ASSERT_TRUE(world->LoadSceneNow("Menu1"));
    world->Step();
    Tap("chapterHuman");
    ASSERT_TRUE(Shown("popupUnlock"));
    WatchVideoFor("WatchAdsUnlockChapter");
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", -1), 1) << "unlocked";
    EXPECT_EQ(AdRecords(),
              (std::vector<std::string>{"videorewarded loadsuccess -", "videorewarded request unlock",
                                        "videorewarded show unlock", "videorewarded canreachreward unlock"}));
}

}  // namespace
