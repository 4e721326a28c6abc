// The player's own data over HTTP: the export holds every row of the caller
// and nothing of anyone else; the deletion takes everything, the secret stops
// working, and a restored backup is cleaned again by apply-deletions.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sqlite3.h>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

constexpr const char* EXPORT = "/v3/games/players/me/export";
constexpr const char* ME = "/v3/games/players/me";

class PlayerDataTest : public ServerTest {
protected:
    HttpAnswer Delete(const std::string& secret) const { return server->Request("DELETE", ME, "", Headers(secret)); }
    void LogLevel(const TestPlayer& player, int level) const {
        const std::string body = "{\"events\":[{\"userId\":" + std::to_string(player.id) +
                                 ",\"sessionId\":1,\"appVersion\":\"1\",\"eventAt\":" + std::to_string(level) +
                                 ",\"data\":{\"level\":" + std::to_string(level) + ",\"result\":\"WIN\"}}]}";
        ASSERT_EQ(Post("/v4/eventlog/level", body, player.secret).status, 200);
    }
    void Bind(const TestPlayer& player, const std::string& account) const {
        const std::string body = nlohmann::json{
            {"authSource", "google"}, {"authId", account},     {"authToken", "fake-token:" + account},
            {"name", "Gina"},         {"playerId", player.id}, {"deviceId", player.deviceId},
            {"advertisingId", ""}}.dump();
        ASSERT_EQ(Post("/v4/games/services/login", body).status, 200);
    }
    // Two players with a bit of everything; ann's world is the one under test.
    void Populate(TestPlayer& ann, TestPlayer& bob) {
        ann = Register("\"Ann\"");
        bob = Register("\"Bob\"");
        ASSERT_EQ(AddScore(ann, 90).status, 200);
        ASSERT_EQ(AddScore(ann, 40, 2, "{\"stars\":3}").status, 200);
        ASSERT_EQ(AddScore(bob, 60).status, 200);
        for (int level = 1; level <= 3; ++level) LogLevel(ann, level);
        LogLevel(bob, 77);
        Bind(ann, "ann-account");
        Bind(bob, "bob-account");
        ASSERT_EQ(server->Admin({"set-country", "--game", game, "--player", std::to_string(ann.id), "VN"}), 0);
    }
};

TEST_F(PlayerDataTest, TheExportHoldsEveryRowOfThePlayerAndNothingOfAnother) {
    TestPlayer ann, bob;
    Populate(ann, bob);
    const auto answer = Get(EXPORT, ann.secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto doc = nlohmann::json::parse(answer.body);

    EXPECT_EQ(doc["game"], game);
    EXPECT_EQ(doc["player"]["playerId"], ann.id);
    EXPECT_EQ(doc["player"]["name"], "Ann");
    EXPECT_EQ(doc["player"]["deviceId"], ann.deviceId);
    EXPECT_EQ(doc["player"]["countryCode"], "VN");
    EXPECT_EQ(doc["player"]["device"]["dModel"], "Pixel 7");
    EXPECT_EQ(doc["bindings"], nlohmann::json::parse(R"([{"provider":"google","accountId":"ann-account"}])"));
    // Each write goes to lifetime, the current period and the current month, per class.
    std::multiset<std::string> scopes;
    for (const auto& row : doc["scores"]) {
        scopes.insert(row["scope"].get<std::string>() + "/" + (row["class"].is_null() ? "-" : row["class"].dump()));
        EXPECT_EQ(row["board"], 7);
    }
    EXPECT_EQ(scopes, (std::multiset<std::string>{"lifetime/-", "lifetime/2", "periodically/-", "periodically/2",
                                                  "monthly/-", "monthly/2"}));
    ASSERT_EQ(doc["events"].size(), 3U);
    for (const auto& event : doc["events"]) EXPECT_EQ(event["record"]["userId"], ann.id);

    // Nothing of bob's, in any member.
    for (const std::string& of :
         {bob.deviceId, std::string("bob-account"), std::string("\"level\":77"), std::string("Bob"), bob.secret})
        EXPECT_EQ(answer.body.find(of), std::string::npos) << of;
    // Secrets and token hashes never leave.
    EXPECT_EQ(answer.body.find(ann.secret), std::string::npos);
    EXPECT_EQ(answer.body.find("login_token"), std::string::npos);

    // The operator tool writes the same document.
    std::string fromAdmin;
    ASSERT_EQ(server->Admin({"export-player", "--game", game, "--player", std::to_string(ann.id)}, &fromAdmin), 0);
    auto adminDoc = nlohmann::json::parse(fromAdmin);
    adminDoc.erase("exportedAt");
    auto ownDoc = doc;
    ownDoc.erase("exportedAt");
    EXPECT_EQ(adminDoc, ownDoc);
}

TEST_F(PlayerDataTest, ALongHistoryArrivesWholeAcrossManyChunks) {
    auto ann = Register();
    // Far more than one 64 KiB chunk of the answer.
    for (int batch = 0; batch < 3; ++batch) {
        std::string body = "{\"events\":[";
        for (int i = 0; i < 400; ++i) {
            const int n = batch * 400 + i;
            if (i > 0) body += ',';
            body += "{\"userId\":" + std::to_string(ann.id) +
                    ",\"sessionId\":1,\"appVersion\":\"1\",\"eventAt\":" + std::to_string(n) +
                    ",\"data\":{\"level\":" + std::to_string(n) + ",\"result\":\"WIN\"}}";
        }
        body += "]}";
        ASSERT_EQ(Post("/v4/eventlog/level", body, ann.secret).status, 200);
    }
    const auto answer = Get(EXPORT, ann.secret);
    ASSERT_EQ(answer.status, 200);
    EXPECT_GT(answer.body.size(), 2U * 64 * 1024);
    const auto doc = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << answer.body.size();
    ASSERT_EQ(doc["events"].size(), 1200U);
    for (std::size_t i = 0; i < 1200; ++i) ASSERT_EQ(doc["events"][i]["record"]["data"]["level"], i);
}

TEST_F(PlayerDataTest, OnlyThePlayersOwnSecretOpensThem) {
    TestPlayer ann, bob;
    Populate(ann, bob);
    struct Case {
        const char* name;
        std::string secret;
    };
    for (const Case& c : {Case{"no secret", ""}, Case{"unknown secret", std::string(64, 'a')}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get(EXPORT, c.secret).status, 401);
        EXPECT_EQ(Delete(c.secret).status, 401);
    }
    // The wrong method is refused, not taken for another route.
    EXPECT_EQ(server->Request("POST", ME, "{}", Headers(ann.secret)).status, 405);
    EXPECT_EQ(Get(EXPORT, ann.secret).status, 200);
}

TEST_F(PlayerDataTest, WithoutAuthRequiredAPlayerIsStillNeverTakenAtTheirWord) {
    auto options = DefaultOptions();
    options.auth = "optional";
    StartServer(options);
    auto ann = Register();
    EXPECT_EQ(Get(std::string(EXPORT) + "?playerId=" + std::to_string(ann.id)).status, 401);
    EXPECT_EQ(Delete("").status, 401);
    EXPECT_EQ(Get(EXPORT, ann.secret).status, 200);
}

TEST_F(PlayerDataTest, DeletionTakesEverythingAndTheSecretStopsWorking) {
    TestPlayer ann, bob;
    Populate(ann, bob);
    const auto answer = Delete(ann.secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(nlohmann::json::parse(answer.body)["deleted"], true);

    EXPECT_EQ(Get(EXPORT, ann.secret).status, 401);
    EXPECT_EQ(Delete(ann.secret).status, 401);
    EXPECT_EQ(Post("/v4/eventlog/level", "{\"events\":[]}", ann.secret).status, 401);
    EXPECT_NE(server->Admin({"export-player", "--game", game, "--player", std::to_string(ann.id)}), 0);
    EXPECT_EQ(CountEvents(), 1);  // bob's
    EXPECT_EQ(Ids(Fetch(bob, "lifetime", 5, 4)), std::vector<std::int64_t>{bob.id});
    // Bob is untouched.
    EXPECT_EQ(nlohmann::json::parse(Get(EXPORT, bob.secret).body)["events"].size(), 1U);
    // The deletion is journalled beside the database, with nothing personal.
    std::ifstream journal(server->DataDir() / "deletions.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(journal, line));
    const auto entry = nlohmann::json::parse(line);
    EXPECT_EQ(entry["player"], ann.id);
    EXPECT_EQ(entry.size(), 3U) << line;
}

TEST_F(PlayerDataTest, ADeletedPlayersIdIsNeverHandedOutAgain) {
    // The newest player deleted: the next registration gets a new id, so the
    // deletion on record can never name someone else.
    auto ann = Register();
    ASSERT_EQ(Delete(ann.secret).status, 200);
    auto next = Register();
    EXPECT_GT(next.id, ann.id);
    std::string out;
    ASSERT_EQ(server->Admin({"apply-deletions"}, &out), 0);
    EXPECT_EQ(Get(EXPORT, next.secret).status, 200) << "apply-deletions left the new player alone";
}

// Rows naming the player in any table of the SQLite file: every column called
// player_id or friend_id, and the players table's own id. Read from the
// schema, so a table added later is checked too.
std::map<std::string, std::int64_t> RowsOfPlayer(const std::filesystem::path& database, std::int64_t player) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << database;
        return {};
    }
    std::vector<std::string> queries = {"SELECT count(*) FROM players WHERE id = ?"};
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.name, c.name FROM sqlite_master t, pragma_table_info(t.name) c "
                       "WHERE t.type = 'table' AND c.name IN ('player_id', 'friend_id')",
                       -1, &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(tables, 1));
        if (table == "deletions") continue;  // the record of the deletion itself
        queries.push_back("SELECT count(*) FROM \"" + table + "\" WHERE \"" + column + "\" = ?");
    }
    sqlite3_finalize(tables);
    std::map<std::string, std::int64_t> rows;  // query -> rows, where there are some
    for (const std::string& sql : queries) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            continue;
        }
        sqlite3_bind_int64(count, 1, player);
        if (sqlite3_step(count) == SQLITE_ROW) {
            if (const std::int64_t n = sqlite3_column_int64(count, 0); n > 0) rows[sql] = n;
        }
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

// A backup taken before a deletion brings the player back when restored;
// apply-deletions, reading the journal kept beside the database, deletes them again.
TEST_F(PlayerDataTest, ARestoredBackupIsCleanedAgainByApplyDeletions) {
    const char* shared = std::getenv("GAMESERVER_TEST_STORAGE");
    if (shared && *shared) GTEST_SKIP() << "the PostgreSQL case has its own test (serverscale)";
    TestPlayer ann, bob;
    Populate(ann, bob);
    const auto folder = server->DataDir();
    const auto database = folder / "gameserver.sqlite";
    const auto backup = folder / "backup.sqlite";
    auto options = DefaultOptions();
    options.dataDir = folder;
    // A stopped server leaves the whole database in its one file: the backup is a copy.
    server->Stop();
    std::filesystem::copy_file(database, backup);
    const auto owner = std::move(server);  // owns the folder: removes it when it goes, last
    StartServer(options);

    ASSERT_EQ(Delete(ann.secret).status, 200);
    server->Stop();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(database.string() + suffix);
    std::filesystem::copy_file(backup, database);
    StartServer(options);
    ASSERT_EQ(Get(EXPORT, ann.secret).status, 200) << "the restore brought ann back";

    std::string out;
    ASSERT_EQ(server->Admin({"apply-deletions"}, &out), 0);
    EXPECT_NE(out.find("1 recorded deletions applied"), std::string::npos) << out;
    EXPECT_EQ(Get(EXPORT, ann.secret).status, 401);
    EXPECT_EQ(CountEvents(), 1);
    EXPECT_EQ(Get(EXPORT, bob.secret).status, 200);
    server->Stop();
    for (const auto& [sql, rows] : RowsOfPlayer(database, ann.id))
        ADD_FAILURE() << rows << " rows of the deleted player left: " << sql;
    const auto bobRows = RowsOfPlayer(database, bob.id);
    EXPECT_TRUE(bobRows.count("SELECT count(*) FROM \"rollup_players\" WHERE \"player_id\" = ?"))
        << "the other player's roll-ups stay";
    StartServer(options);
    // Applying again finds nothing left.
    ASSERT_EQ(server->Admin({"apply-deletions"}, &out), 0);
    EXPECT_NE(out.find(" 0 restored rows removed"), std::string::npos) << out;
    server.reset();
}

}  // namespace
}  // namespace ServerTests
