// A kept secret names its own player only, whatever happened beside the server.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/storage/PlayerSecretCache.h"
#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

class PlayerSecretCacheTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("secrets");
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<SqliteStorage> beside;  ///< another connection to the same file, as the admin tool has
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    Game game;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        storage = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        storage->Migrate();
        beside = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        stamp = std::make_unique<RequestStamp>(*storage);
        secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
        game = storage->EnsureGame("com.example.secrets");
    }
    void TearDown() override {
        secrets.reset();
        stamp.reset();
        storage.reset();
        beside.reset();
        std::filesystem::remove_all(folder);
    }
    PlayerId NewPlayer(const std::string& name, const std::string& secretHash) {
        GameServer::NewPlayer fresh{name, "", "device-" + name, "{}", secretHash, 1};
        return storage->CreatePlayer(game.id, fresh).id;
    }
    /// A keyed hash as the server makes them: 64 hex digits (only those are kept).
    static std::string Hash(const std::string& seed) {
        std::string hash = seed;
        hash.resize(64, '0');
        return hash;
    }
};

TEST_F(PlayerSecretCacheTest, SecretsNeverNameAnotherPlayer) {
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "hashes of the kept length" : "other hashes, always asked");
        auto hash = [&](const std::string& seed) { return kept ? Hash(seed) : seed; };
        PlayerId ann = NewPlayer("Ann", hash("ann-1"));
        PlayerId bob = NewPlayer("Bob", hash("bob-1"));
        EXPECT_EQ(secrets->FindPlayerBySecret(game.id, hash("ann-1")), ann);
        EXPECT_EQ(secrets->FindPlayerBySecret(game.id, hash("bob-1")), bob);
        EXPECT_FALSE(secrets->FindPlayerBySecret(game.id, hash("ann-2")));
        // A log-in on another device adds a secret; the earlier one stays valid.
        storage->AddPlayerSecret(game.id, ann, hash("ann-2"));
        EXPECT_EQ(secrets->FindPlayerBySecret(game.id, hash("ann-2")), ann);
        EXPECT_EQ(secrets->FindPlayerBySecret(game.id, hash("ann-1")), ann);
        // The same secret hash in another game is not this game's player.
        Game other = storage->EnsureGame("com.example.other");
        EXPECT_FALSE(secrets->FindPlayerBySecret(other.id, hash("ann-1")));
        // The highest id deleted beside the cache may be handed out again: the
        // deleted player's secret must not open the new player.
        ASSERT_TRUE(beside->DeletePlayer(game.id, bob));
        PlayerId carl = NewPlayer("Carl", hash("carl-1"));
        EXPECT_FALSE(secrets->FindPlayerBySecret(game.id, hash("bob-1")));
        EXPECT_EQ(secrets->FindPlayerBySecret(game.id, hash("carl-1")), carl);
        ASSERT_TRUE(storage->DeletePlayer(game.id, ann));
        EXPECT_FALSE(secrets->FindPlayerBySecret(game.id, hash("ann-1")));
        ASSERT_TRUE(storage->DeletePlayer(game.id, carl));
    }
}

}  // namespace
}  // namespace GameServer
