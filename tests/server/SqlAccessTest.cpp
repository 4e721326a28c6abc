// Plain SQL over the storage: typed values both ways, one transaction per
// call that rolls back when the work throws, on each storage this machine has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

class SqlAccessTest : public ::testing::Test {
protected:
    // Set with the fixture object, so SetUp creates and TearDown removes the same folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("sqlaccess");
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The SQLite file comes first; GAMESERVER_TEST_STORAGE adds a second URL when it is set and
    // not empty.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "sql.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }
};

TEST_F(SqlAccessTest, ValuesRoundTripAndAFailedTransactionLeavesNothing) {
    for (const std::string& url : Urls()) {
        // Names the storage by the part before the colon, such as sqlite, and keeps the rest of
        // the URL out of the output.
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto storage = OpenStorage(url, folder);
        storage->Migrate();
        // TearDown clears the folder but not a shared database, so a game of its own keeps rows of
        // earlier runs out of the counts below.
        const std::string package = TestSupport::GameServerProcess::UniqueGameId("sqlaccess");
        const GameId game = storage->EnsureGame(package).id;

        storage->InTransaction([&](SqlRunner& sql) {
            // The key holds a question mark and a quote, and so does the value: pasted into the
            // statement instead of bound, either would break it.
            EXPECT_EQ(sql.Execute("INSERT INTO remote_config (game_id, key, value) VALUES (?, ?, ?)",
                                  {game, std::string("a?'b"), std::string("it's ?")}),
                      1);
        });
        // 2.5 and NULL are literals, so real and null results are read without a table column of
        // those kinds. Cells are addressed by row and column position.
        auto rows = storage->Query(
            "SELECT key, value, game_id, 2.5 AS half, NULL AS absent FROM remote_config "
            "WHERE game_id = ? AND key = ?",
            {game, std::string("a?'b")});
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.columns[1], "value");
        EXPECT_EQ(rows.Text(0, 1), "it's ?");
        EXPECT_EQ(rows.Int(0, 2), game);
        EXPECT_DOUBLE_EQ(rows.Real(0, 3), 2.5);
        EXPECT_TRUE(rows.IsNull(0, 4));
        // A quoted question mark is text, not a parameter.
        EXPECT_EQ(
            storage->Query("SELECT count(*) FROM remote_config WHERE game_id = ? AND value <> 'x?'", {game}).Int(0, 0),
            1);

        EXPECT_THROW(storage->InTransaction([&](SqlRunner& sql) {
            // This insert goes through before the throw, so there is a row to roll back.
            sql.Execute("INSERT INTO remote_config (game_id, key, value) VALUES (?, 'b', 'v')", {game});
            throw std::runtime_error("changed my mind");
        }),
                     std::runtime_error);
        EXPECT_THROW(storage->Query("SELECT no_such_column FROM remote_config"), StorageError);
        // Still 1: the first insert stands and key b is gone; had the failed call committed, it
        // would be 2.
        EXPECT_EQ(storage->GetRemoteConfig(game).size(), 1u);
    }
}

}  // namespace
}  // namespace GameServer
