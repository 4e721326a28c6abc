// Keys and stores that fail loudly: a lost or swapped secret key, a SQLite
// file that lost its data, and a schema left for a separate migration step.
#include <filesystem>
#include <fstream>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

// Starts servers one after another on the same folder, so each meets the key, database and log
// that the one before it left.
class StartupRefusalTest : public ::testing::Test {
protected:
    std::string game = GameServerProcess::UniqueGameId("startup");
    std::filesystem::path folder = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("data");

    void SetUp() override {
        // Being set is enough here, even to an empty string. TearDown runs after a skip too;
        // removing a folder that was not created is no error.
        if (std::getenv("GAMESERVER_TEST_STORAGE")) GTEST_SKIP() << "the data folder's own SQLite file and key";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Builds the process object without starting it. Folder, database and game are the same on
    // each call, so servers made in turn share their state.
    std::unique_ptr<GameServerProcess> Server(std::vector<std::string> extra = {}) const {
        GameServerProcess::Options options;
        options.games = {game};
        options.boards = {7};
        options.dataDir = folder;
        // Spelled out because the tests below truncate and replace this very file.
        options.storage = "sqlite:" + (folder / "gameserver.sqlite").string();
        options.extraArgs = std::move(extra);
        return std::make_unique<GameServerProcess>(options);
    }
    /// A server that registers one player and stops; that player's secret.
    std::string WithAPlayer() const {
        auto server = Server();
        // EXPECT, since the fatal ASSERT kind returns void and cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(server->Start()) << server->Log();
        auto answer = server->Request("POST", "/v3/games/players", RegistrationBody(), {"pn: " + game});
        EXPECT_EQ(answer.status, 200);
        // Stopped before returning, so the next server does not run beside this one on the same
        // folder.
        EXPECT_EQ(server->Stop(), 0);
        return nlohmann::json::parse(answer.body).value("secret", "");
    }
    // Reads the log from disk; a file that cannot be opened gives an empty string, and the
    // searches below then fail.
    static std::string ServerLog(const std::filesystem::path& folder) {
        std::ifstream in(folder / "server.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(StartupRefusalTest, AMissingOrDifferentKeyIsRefusedNamingTheFileUntilANewKeyIsAskedFor) {
    std::string secret = WithAPlayer();
    const auto key = folder / "server.key";
    // A round damages the key, expects a refusal and puts the key back, so the second round begins
    // from the same good state as the first.
    for (const char* change : {"missing", "different"}) {
        // overwrite_existing is needed in the second round, when kept.key is still there from the
        // first.
        std::filesystem::copy_file(key, folder / "kept.key", std::filesystem::copy_options::overwrite_existing);
        if (std::string(change) == "missing") {
            std::filesystem::remove(key);
        } else {
            // The unnamed stream closes at the end of the statement, so the text is in the file
            // before the server starts.
            std::ofstream(key, std::ios::trunc) << std::string(64, 'a') << "\n";
        }
        auto server = Server();
        EXPECT_FALSE(server->Start()) << change;
        // The log has to give the full path of the key, so that whoever reads it knows which file
        // to restore.
        EXPECT_NE(ServerLog(folder).find(key.string()), std::string::npos) << change << ": " << ServerLog(folder);
        // Restoring the key from its backup brings every player back.
        std::filesystem::copy_file(folder / "kept.key", key, std::filesystem::copy_options::overwrite_existing);
        auto restored = Server();
        ASSERT_TRUE(restored->Start()) << restored->Log();
        // The secret was issued before the key was touched, so a 200 here shows that the restored
        // key and the stored player still fit together.
        auto name = restored->Request("POST", "/v3/games/players/name", "{\"name\":\"Ann\"}",
                                      {"pn: " + game, "Authorization: Bearer " + secret});
        EXPECT_EQ(name.status, 200) << change << ": " << name.body;
    }
    // On purpose: a new key, and the old secrets no longer work.
    std::filesystem::remove(key);
    auto fresh = Server({"--new-secret-key"});
    ASSERT_TRUE(fresh->Start()) << fresh->Log();
    EXPECT_EQ(fresh
                  ->Request("POST", "/v3/games/players/name", "{\"name\":\"Ann\"}",
                            {"pn: " + game, "Authorization: Bearer " + secret})
                  .status,
              401);
    ASSERT_EQ(fresh->Stop(), 0);
    // No --new-secret-key this time: the start must succeed with the key file as the run before
    // left it.
    EXPECT_TRUE(Server()->Start()) << "the new key is the database's key from now on";
}

TEST_F(StartupRefusalTest, AnEmptySqliteFileWithItsWriteAheadLogKeptIsRefused) {
    {
        auto server = Server();
        ASSERT_TRUE(server->Start()) << server->Log();
        ASSERT_EQ(server->Request("POST", "/v3/games/players", RegistrationBody(), {"pn: " + game}).status, 200);
        server->Kill();  // the write-ahead log keeps the commits
    }
    const auto file = folder / "gameserver.sqlite";
    // Guards the setup: with an empty log there would be no lost commits for the refusal below to
    // notice.
    ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u);
    std::filesystem::resize_file(file, 0);
    auto server = Server();
    EXPECT_FALSE(server->Start());
    EXPECT_NE(ServerLog(folder).find(file.string() + "-wal"), std::string::npos) << ServerLog(folder);
    // A file that is not a database at all fails the quick check.
    std::filesystem::remove(file.string() + "-wal");
    // The log file is gone by now, so this refusal can only come from the content of the database
    // file itself.
    std::ofstream(file, std::ios::trunc) << std::string(8192, 'x');
    EXPECT_FALSE(Server()->Start());
    EXPECT_NE(ServerLog(folder).find("quick check"), std::string::npos) << ServerLog(folder);
}

TEST_F(StartupRefusalTest, NoMigrateRefusesAnOldSchemaUntilTheAdminToolMigrates) {
    // The folder is new and no server has migrated it, so the old schema here is a database
    // without tables.
    auto server = Server({"--no-migrate"});
    EXPECT_FALSE(server->Start());
    EXPECT_NE(ServerLog(folder).find("gameserver-admin migrate"), std::string::npos) << ServerLog(folder);
    // The admin call uses the object whose start just failed; the start after it still carries
    // --no-migrate, so the schema alone makes the difference.
    ASSERT_EQ(server->Admin({"migrate"}), 0);
    EXPECT_TRUE(server->Start()) << server->Log();
}

}  // namespace
}  // namespace ServerTests
