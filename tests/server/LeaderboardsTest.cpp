// The leaderboards never show a score older than one the rank index holds:
// a row kept before another server's write is read again.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/leaderboard/Leaderboards.h"
#include "server/leaderboard/RankListNames.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

class LeaderboardsTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("boards");
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<SqliteStorage> other;  ///< another server's connection to the same database
    MemoryRankIndex index;                 ///< shared by both, as Redis is
    Clock clock;
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<Leaderboards> leaderboards;
    Board board;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        storage = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        storage->Migrate();
        other = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        stamp = std::make_unique<RequestStamp>(*storage);
        leaderboards = std::make_unique<Leaderboards>(*storage, index, *stamp, clock);
        GameId game = storage->EnsureGame("com.example.boards").id;
        board = storage->EnsureBoard(Board{game, 1});
    }
    void TearDown() override {
        leaderboards.reset();
        stamp.reset();
        storage.reset();
        other.reset();
        std::filesystem::remove_all(folder);
    }
    PlayerId NewPlayer(const std::string& name) {
        GameServer::NewPlayer fresh{name, "", "device-" + name, "{}", "secret-" + name, 1};
        return storage->CreatePlayer(board.gameId, fresh).id;
    }
    std::vector<std::pair<PlayerId, std::int64_t>> Shown(const ScoreListKey& list) {
        std::vector<std::pair<PlayerId, std::int64_t>> shown;
        for (const auto& row : leaderboards->Window(list, ListKind::Global, -1, std::nullopt, 0, 10).rows)
            shown.emplace_back(row->entry.playerId, row->entry.score);
        return shown;
    }
};

TEST_F(LeaderboardsTest, AKeptRowOlderThanTheIndexIsReadAgain) {
    PlayerId ann = NewPlayer("Ann");
    PlayerId bob = NewPlayer("Bob");
    auto list = *Leaderboards::ListFor(board, "lifetime", std::nullopt, clock.NowSeconds());
    ASSERT_TRUE(leaderboards->Write(board, {ann, std::nullopt, 10, std::nullopt, ScoreWriteMode::KeepBest}));
    ASSERT_TRUE(leaderboards->Write(board, {bob, std::nullopt, 20, std::nullopt, ScoreWriteMode::KeepBest}));
    // One request: its stamp is read once, so what it keeps is not dropped
    // by the other server's commit, as when that commit is not heard yet.
    RequestStamp::Scope scope;
    ASSERT_EQ(Shown(list), (std::vector<std::pair<PlayerId, std::int64_t>>{{bob, 20}, {ann, 10}}));
    // The other server writes Ann's better score to storage, then to the shared index.
    auto stored = other->WriteScore(
        {list}, ScoreWrite{ann, std::nullopt, 30, std::nullopt, ScoreWriteMode::KeepBest, clock.NowMicros()});
    index.Upsert(RankListName(list), RankMember{ann, stored.front().score, stored.front().reachedAt});
    EXPECT_EQ(Shown(list), (std::vector<std::pair<PlayerId, std::int64_t>>{{ann, 30}, {bob, 20}}));
    // Read again once, then kept: the next fetch shows the same.
    EXPECT_EQ(Shown(list), (std::vector<std::pair<PlayerId, std::int64_t>>{{ann, 30}, {bob, 20}}));
}

}  // namespace
}  // namespace GameServer
