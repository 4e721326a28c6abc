// Leaderboards and account binding against the real backend, started on a
// free loopback port with a throwaway SQLite file and the fake provider
// verifier. Each "device" is a set of stored settings swapped in and out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/web/BackendAddress.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/SecretCipher.h"
#include "services/social/AuthInfoBody.h"
#include "services/social/BindAccountHelper.h"
#include "services/social/FacebookHelper.h"
#include "services/social/FetchLeaderboardTask.h"
#include "services/social/GameServices.h"
#include "services/social/LeaderboardAddScoreTask.h"
#include "services/social/LeaderboardFetchPeriodicallyInfoTask.h"
#include "services/social/LeaderboardUpdateScoreTask.h"
#include "services/social/ReportPlayerTask.h"
#include "tests/support/GameServerProcess.h"

using namespace ZendrikSDK::SocialPlatforms;
using TestSupport::GameServerProcess;
using ZendrikSDK::CorvanePlayerPrefs;

namespace {

constexpr int BOARD = 7;
constexpr std::int64_t PERIOD_SECONDS = 3600;

// Task callbacks reach this thread through Drain, so a test has to keep pumping; a plain blocking
// wait would hold up the very callback it waits for. `done` is looked at before the clock, so a
// condition that already holds returns true whatever the limit. False means the time ran out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Engine::MainThreadDispatcher::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// What one device keeps of its identity.
struct Device {
    // The defaults describe a device that has not registered: no player id and no credentials.
    // Use(Device{}) relies on this to act as a fresh install.
    int playerId = CorvanePlayerPrefs::NO_PLAYER_ID;
    std::string deviceId;
    std::string secret;
    std::string loginToken;
};

// Takes a snapshot of the identity now in the settings, which Use can put back later.
Device Current() {
    return {CorvanePlayerPrefs::PlayerId(), CorvanePlayerPrefs::DeviceId(), CorvanePlayerPrefs::PlayerSecret(),
            CorvanePlayerPrefs::LoginToken()};
}

void Use(const Device& device) {
    // Wiping comes first, so nothing of the previous device remains, and the id cached in memory
    // is dropped along with it. Only the four fields of Device are written back; anything else
    // kept in PlayerPrefs does not follow a device through a swap.
    Engine::PlayerPrefs::DeleteAll();
    CorvanePlayerPrefs::ForgetCachedPlayerId();
    CorvanePlayerPrefs::PlayerId(device.playerId);
    CorvanePlayerPrefs::DeviceId(device.deviceId);
    CorvanePlayerPrefs::PlayerSecret(device.secret);
    CorvanePlayerPrefs::LoginToken(device.loginToken);
}

/// Outcome of one task: which callback ran, how often, with what.
template <class T>
struct Outcome {
    int failures = 0;
    int successes = 0;
    std::string message;
    std::optional<T> value;
    int Calls() const { return failures + successes; }
};

// Each test gets its own server process, data folder and board, so scores and players from one
// test cannot change the ranks in another. The helpers below act as whichever device was last put
// in place by Use or Register, and each pumps until its task has answered or the time limit
// passes.
class SocialEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "social-e2e-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string's own buffer, so `pattern` holds the
        // real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        previousDataPath = Engine::Application::PersistentDataPath();
        // The data path moves before the caches are dropped and the settings cleared, so this work
        // already applies to the test's own folder.
        Engine::Application::SetPersistentDataPath(folder);
        ZendrikSDK::SecretCipher::ForgetCachedKey();
        Use(Device{});

        ASSERT_TRUE(server.Start()) << server.Log();
        ASSERT_TRUE(server.CreateBoard(GameServerProcess::GamePackageId(), BOARD, PERIOD_SECONDS)) << server.Log();
        // The address can be set only after Start, since the port is a free one picked at run
        // time.
        Engine::BackendAddress::Set(server.BaseUrl());
    }
    void TearDown() override {
        Engine::BackendAddress::Set("");
        Engine::PlayerPrefs::DeleteAll();
        CorvanePlayerPrefs::ForgetCachedPlayerId();
        ZendrikSDK::SecretCipher::ForgetCachedKey();
        Engine::Application::SetPersistentDataPath(previousDataPath);
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::filesystem::remove_all(folder, ec);
    }

    /// A fresh install registers, the way the game-services start does.
    Device Register() {
        Use(Device{});
        bool done = false;
        bool ok = false;
        ReportPlayerTask task(
            [&](bool success, int playerId, std::optional<std::string> deviceId, std::optional<std::string> name) {
                done = true;
                ok = success;
                // On failure nothing is stored, and the device keeps the unregistered state set
                // above.
                if (!success) return;
                CorvanePlayerPrefs::PlayerId(playerId);
                CorvanePlayerPrefs::DeviceId(deviceId.value_or(""));
                if (name) CorvanePlayerPrefs::PlayerName(*name);
            });
        task.Report(std::nullopt);
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        EXPECT_TRUE(ok) << server.Log();
        // The callback receives no secret, so finding one in the settings shows that the task
        // stored it by itself.
        EXPECT_FALSE(CorvanePlayerPrefs::PlayerSecret().empty()) << "registration gave no secret";
        // The new device also stays the active one, so a test can send its requests straight after
        // Register without calling Use.
        return Current();
    }

    Outcome<bool> AddScore(std::optional<int> clazz, std::int64_t score, std::optional<std::string> metadata) {
        Outcome<bool> out;
        // The task is a temporary that is gone at the end of this statement. The answer comes
        // later, through the two callbacks, which write into `out`.
        LeaderboardAddScoreTask(
            BOARD, [&](std::string m) { ++out.failures, out.message = m; }, [&] { ++out.successes; })
            .AddScore(clazz, score, std::move(metadata));
        // Either callback ends the wait, so a refused score returns at once with failures at 1 and
        // does not run into the time limit.
        EXPECT_TRUE(PumpUntil([&] { return out.Calls() > 0; }));
        return out;
    }

    Outcome<bool> UpdateScore(std::int64_t score) {
        Outcome<bool> out;
        LeaderboardUpdateScoreTask(
            BOARD, [&](std::string m) { ++out.failures, out.message = m; }, [&] { ++out.successes; })
            .UpdateScore(score, std::nullopt, std::nullopt);
        EXPECT_TRUE(PumpUntil([&] { return out.Calls() > 0; }));
        return out;
    }

    // `limit` is the number of rows wanted and `aboveCount` how many of them lie above the current
    // player. For a player at rank 4, Fetch(3, 1) gives ranks 3, 4 and 5.
    Outcome<LeaderboardResponse> Fetch(int limit, int aboveCount, std::optional<int> clazz = std::nullopt) {
        Outcome<LeaderboardResponse> out;
        FetchLeaderboardTask(
            BOARD, [&](std::string m) { ++out.failures, out.message = m; },
            [&](LeaderboardResponse r) { ++out.successes, out.value = std::move(r); })
            .Fetch(GameServices::LeaderboardTypes::LifeTime, clazz, LeaderboardType::Basic, std::nullopt, limit,
                   aboveCount);
        EXPECT_TRUE(PumpUntil([&] { return out.Calls() > 0; }));
        return out;
    }

    Outcome<bool> Bind(const std::string& account, const std::string& token) {
        Outcome<bool> out;
        // The request is built from the stored player, so the device that is to be bound must be
        // in place first. The value passed on success is false when the player stays the same and
        // true when the account belongs to another player, whose data then has to be loaded.
        BindAccountHelper::Instance().RequestBindAccount(
            AuthInfoBody::ForStoredPlayer(AuthPlatform::google, account, token, "Ann"),
            [&](std::string m) { ++out.failures, out.message = m; },
            [&](bool needReloadData) { ++out.successes, out.value = needReloadData; });
        EXPECT_TRUE(PumpUntil([&] { return out.Calls() > 0; }));
        return out;
    }

    std::filesystem::path folder;
    std::filesystem::path previousDataPath;
    static GameServerProcess::Options ServerOptions() {
        GameServerProcess::Options options;
        options.games = {GameServerProcess::GamePackageId()};
        // With the fake verifier, "fake-token:acct-ann" is accepted for the account acct-ann,
        // while "not-the-token" is refused.
        options.fakeVerifier = true;
        return options;
    }

    GameServerProcess server{ServerOptions()};
};

TEST_F(SocialEndToEndTest, ScoresRanksPeriodBindingAndLogout) {
    // Five players with falling scores; the fourth stores metadata.
    const std::int64_t scores[] = {500, 400, 300, 200, 100};
    std::vector<Device> players;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Device device = Register();
        ASSERT_GE(device.playerId, 0);
        const auto added =
            AddScore(std::nullopt, scores[i], i == 3 ? std::optional<std::string>(R"({"stage": 4})") : std::nullopt);
        ASSERT_EQ(added.successes, 1) << added.message << server.Log();
        // The scores fall as i grows, so players[i] starts at rank i + 1. The checks on neighbours
        // and ranks below depend on this order.
        players.push_back(device);
    }

    // Around the fourth player: one above, itself, one below.
    Use(players[3]);
    auto around = Fetch(3, 1);
    ASSERT_EQ(around.successes, 1) << around.message;
    ASSERT_EQ(around.value->items.size(), 3u);
    const auto& items = around.value->items;
    EXPECT_EQ(around.value->status, LeaderboardResponse::STATUS_ON_GOING);
    EXPECT_EQ(items[0].playerId, players[2].playerId);
    EXPECT_EQ(items[1].playerId, players[3].playerId);
    EXPECT_EQ(items[2].playerId, players[4].playerId);
    EXPECT_EQ(items[1].score, 200);
    EXPECT_EQ(items[0].rank, 3);
    EXPECT_EQ(items[1].rank, 4);
    EXPECT_EQ(items[2].rank, 5);
    // A missing key would read as 0, so 4 shows that the metadata sent with the score was stored
    // and came back.
    EXPECT_EQ(items[1].metadata.value("stage", 0), 4);
    EXPECT_FALSE(items[1].clazz.has_value());

    // Update moves it up to second place.
    const auto updated = UpdateScore(450);
    ASSERT_EQ(updated.successes, 1) << updated.message;
    // 450 lies between 500 and 400, which lifts the player from rank 4 to rank 2. The same request
    // now covers ranks 1 to 3: players[0], the player itself, then players[1], who has dropped one
    // place.
    around = Fetch(3, 1);
    ASSERT_EQ(around.successes, 1) << around.message;
    ASSERT_EQ(around.value->items.size(), 3u);
    EXPECT_EQ(around.value->items[0].playerId, players[0].playerId);
    EXPECT_EQ(around.value->items[1].playerId, players[3].playerId);
    EXPECT_EQ(around.value->items[1].score, 450);
    EXPECT_EQ(around.value->items[1].rank, 2);
    EXPECT_EQ(around.value->items[2].playerId, players[1].playerId);

    // The period of the board.
    Outcome<PeriodicallyLeaderboardInfo> info;
    LeaderboardFetchPeriodicallyInfoTask(
        BOARD, [&](std::string m) { ++info.failures, info.message = m; },
        [&](PeriodicallyLeaderboardInfo i) { ++info.successes, info.value = i; })
        .FetchInfo();
    ASSERT_TRUE(PumpUntil([&] { return info.Calls() > 0; }));
    ASSERT_EQ(info.successes, 1) << info.message;
    ASSERT_TRUE(info.value->remainSeconds.has_value());
    // The exact figure depends on when the board was created, so only the range is checked: above
    // 0 and at most the full 3600 seconds.
    EXPECT_GT(*info.value->remainSeconds, 0);
    EXPECT_LE(*info.value->remainSeconds, PERIOD_SECONDS);

    // The first player binds an account on their own device: same player.
    Use(players[0]);
    const auto first = Bind("acct-ann", "fake-token:acct-ann");
    ASSERT_EQ(first.successes, 1) << first.message;
    EXPECT_FALSE(*first.value);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), players[0].playerId);
    EXPECT_TRUE(CorvanePlayerPrefs::FacebookLoggedIn());
    EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), "https://avatars.invalid/google/acct-ann");
    EXPECT_FALSE(CorvanePlayerPrefs::LoginToken().empty());

    // A wrong provider token is refused and changes nothing.
    const Device beforeRefusal = Current();
    const auto refused = Bind("acct-ann", "not-the-token");
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.successes, 0);
    EXPECT_EQ(refused.message, "");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), beforeRefusal.playerId);
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), beforeRefusal.loginToken);

    // A second device: its own new player, then the same account brings the
    // first player back, with data to reload.
    const Device second = Register();
    ASSERT_NE(second.playerId, players[0].playerId);
    const auto moved = Bind("acct-ann", "fake-token:acct-ann");
    ASSERT_EQ(moved.successes, 1) << moved.message;
    EXPECT_TRUE(*moved.value);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), players[0].playerId);
    // The id has changed from the second player to the first, and the secret must change with it;
    // the one registered on this device belonged to the second player.
    EXPECT_NE(CorvanePlayerPrefs::PlayerSecret(), second.secret);
    EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), "https://avatars.invalid/google/acct-ann");

    // Requests from the second device now authenticate as the first player.
    const auto asFirst = Fetch(1, 0);
    ASSERT_EQ(asFirst.successes, 1) << asFirst.message;
    ASSERT_EQ(asFirst.value->items.size(), 1u);
    EXPECT_EQ(asFirst.value->items[0].playerId, players[0].playerId);
    EXPECT_EQ(asFirst.value->items[0].score, 500);
    EXPECT_EQ(asFirst.value->items[0].avatarUrl, "https://avatars.invalid/google/acct-ann");

    // Log-out clears the bound marks and keeps the identity.
    std::optional<bool> loggedOut;
    BindAccountHelper::Instance().Logout([&](bool ok) { loggedOut = ok; });
    ASSERT_TRUE(PumpUntil([&] { return loggedOut.has_value(); }));
    EXPECT_TRUE(*loggedOut) << server.Log();
    EXPECT_FALSE(CorvanePlayerPrefs::FacebookLoggedIn());
    EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), "");
    // The id stays, so the device goes on as the same player after the log-out; only the link to
    // the account is marked as gone.
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), players[0].playerId);

    // The token is spent: a second log-out with it is refused.
    std::optional<bool> again;
    BindAccountHelper::Instance().Logout([&](bool ok) { again = ok; });
    ASSERT_TRUE(PumpUntil([&] { return again.has_value(); }));
    EXPECT_FALSE(*again);

    std::optional<bool> social;
    // This log-out goes through a different helper and still succeeds, although the account
    // log-out just before it was refused.
    FacebookHelper::Instance().Logout([&](bool ok) { social = ok; });
    ASSERT_TRUE(PumpUntil([&] { return social.has_value(); }));
    EXPECT_TRUE(*social) << server.Log();
}

TEST_F(SocialEndToEndTest, ScoresOfAClassAreRankedApart) {
    const Device a = Register();
    ASSERT_EQ(AddScore(2, 70, std::nullopt).successes, 1);
    const Device b = Register();
    ASSERT_EQ(AddScore(2, 90, std::nullopt).successes, 1);
    // Player b is still the active device and now has two scores: 90 in class 2 and 10 without a
    // class.
    ASSERT_EQ(AddScore(std::nullopt, 10, std::nullopt).successes, 1);

    Use(a);
    // Up to ten rows are asked for, nine of them above the caller, so there is room for more than
    // the two expected. The score of 10 without a class must not appear; only b with 90 and a with
    // 70 do.
    const auto ofClass = Fetch(10, 9, 2);
    ASSERT_EQ(ofClass.successes, 1) << ofClass.message;
    ASSERT_EQ(ofClass.value->items.size(), 2u);
    EXPECT_EQ(ofClass.value->items[0].playerId, b.playerId);
    EXPECT_EQ(ofClass.value->items[0].clazz, 2);
    EXPECT_EQ(ofClass.value->items[1].playerId, a.playerId);
}

TEST_F(SocialEndToEndTest, AnUnknownBoardAndAStoppedServerFailOnce) {
    // Registering first gives the request a valid player, which leaves the board number as the
    // only thing wrong with it.
    Register();
    Outcome<bool> out;
    // The task is used directly because the AddScore helper is tied to BOARD, and 999 is a board
    // that was not created.
    LeaderboardAddScoreTask(
        999, [&](std::string m) { ++out.failures, out.message = m; }, [&] { ++out.successes; })
        .AddScore(std::nullopt, 1, std::nullopt);
    ASSERT_TRUE(PumpUntil([&] { return out.Calls() > 0; }));
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.message, "");

    // From here on no server answers. The fetch must still end in its failure callback, this time
    // with a text that says something about the failure.
    server.Stop();
    const auto fetched = Fetch(5, 0);
    EXPECT_EQ(fetched.failures, 1);
    EXPECT_FALSE(fetched.message.empty());
    PumpUntil([] { return false; }, std::chrono::seconds(0));
    EXPECT_EQ(fetched.Calls(), 1);
}

}  // namespace
