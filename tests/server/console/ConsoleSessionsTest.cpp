// Console sessions and operators on each storage this machine has: expiry by
// idleness and by age, log-out, disabled operators, the CSRF token's binding,
// and the audit's paging.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/console/AuditLog.h"
#include "server/console/ConsoleOperators.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/OperatorStore.h"
#include "server/core/Crypto.h"
#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Both limits use the same unit as the times handed to Create and Find. LIFETIME is six times
// IDLE, so a session must be used several times before its age can matter.
constexpr std::int64_t IDLE = 7200;
constexpr std::int64_t LIFETIME = 43200;
// Each time is passed in as an offset from this fixed moment, so no test waits on the real clock.
constexpr std::int64_t T0 = 1'800'000'000;

class ConsoleSessionsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each test gets its own folder and its
    // own SQLite file.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("sessions");
    void SetUp() override { std::filesystem::create_directories(folder); }
    // The storages are local to the test bodies, so they are already destroyed when the folder is
    // removed.
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The SQLite URL comes first, and the CSRF test relies on that by taking front(). A shared
    // storage is added when the environment variable is set and not empty.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "console.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }
    /// An operator of a name no other test uses (a shared PostgreSQL keeps every test's rows).
    static std::int64_t NewOperator(Storage& storage, const std::string& role) {
        const std::string name = "op" + Crypto::RandomHex(6);
        ConsoleOperators::CreateFromTool(storage, name, role, T0);
        // The id is read back by name, and the result is dereferenced unchecked, so the creation
        // above must have succeeded.
        return OperatorStore::Find(storage, name)->id;
    }
};

TEST_F(ConsoleSessionsTest, ASessionEndsWhenIdleWhenOldAtLogOutAndWhenItsOperatorIsDisabled) {
    for (const std::string& url : Urls()) {
        // The trace shows the part of the URL before the colon, such as "sqlite", and keeps the
        // rest of a shared storage's URL out of the test output.
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto storage = OpenStorage(url, folder);
        storage->Migrate();
        ConsoleSessions sessions(*storage, std::string(64, 'k'), IDLE, LIFETIME);
        const std::int64_t id = NewOperator(*storage, "editor");

        // Kept alive by use up to the lifetime, and no further.
        const std::string kept = sessions.Create(id, T0);
        EXPECT_EQ(kept.size(), 64u);
        std::int64_t at = T0;
        // Each step is one short of IDLE, so each Find falls just inside the idle limit counted
        // from the Find before it.
        for (; at + IDLE - 1 < T0 + LIFETIME; at += IDLE - 1) {
            auto who = sessions.Find(kept, at);
            ASSERT_TRUE(who) << "at +" << at - T0;
            EXPECT_EQ(who->id, id);
            EXPECT_EQ(who->role, OperatorRole::Editor);
        }
        EXPECT_FALSE(sessions.Find(kept, T0 + LIFETIME));
        // This asks at an earlier time that is inside both limits, so a session that was still
        // stored would be found again.
        EXPECT_FALSE(sessions.Find(kept, T0 + 10)) << "an expired session is gone, not just refused";

        // Idle: the last request counts, not the log-in.
        const std::string idle = sessions.Create(id, T0);
        ASSERT_TRUE(sessions.Find(idle, T0 + 3600));
        // This is 10799 after the log-in, well past IDLE, so it passes only because the Find at
        // +3600 moved the last use forward.
        EXPECT_TRUE(sessions.Find(idle, T0 + 3600 + IDLE - 1));
        const std::string untouched = sessions.Create(id, T0);
        // The limit is exclusive: exactly IDLE after the last use, the session has already ended.
        EXPECT_FALSE(sessions.Find(untouched, T0 + IDLE));

        // Log-out ends only that session.
        const std::string first = sessions.Create(id, T0), second = sessions.Create(id, T0);
        sessions.End(first);
        EXPECT_FALSE(sessions.Find(first, T0 + 1));
        EXPECT_TRUE(sessions.Find(second, T0 + 1));

        // Disabling the operator ends every session of theirs at once.
        storage->InTransaction([&](SqlRunner& sql) { OperatorStore::Disable(sql, id); });
        // This session was still found at T0 + 1, after the log-out of the other one, so its end
        // here comes from the disabling.
        EXPECT_FALSE(sessions.Find(second, T0 + 2));

        // What the table keeps cannot be used as a cookie.
        const std::string another = sessions.Create(NewOperator(*storage, "viewer"), T0);
        const auto keptHash = storage->Query("SELECT token_hash FROM operator_sessions WHERE token_hash = ?",
                                             {Crypto::Sha256Hex(another)});
        ASSERT_EQ(keptHash.rows.size(), 1u);
        // The stored hash has 64 hex characters, the same length as a real token, so its length
        // alone cannot be what gets it refused.
        EXPECT_FALSE(sessions.Find(keptHash.Text(0, 0), T0 + 1));
        EXPECT_TRUE(sessions.Find(another, T0 + 1));
        // An empty value, a short one, and one of the right length that was never issued must each
        // be refused without an exception.
        for (const std::string& wrong : {std::string(), std::string("x"), std::string(64, '0')})
            EXPECT_FALSE(sessions.Find(wrong, T0 + 1));
    }
}

TEST_F(ConsoleSessionsTest, TheCsrfTokenBelongsToOneSessionAndOneServerKey) {
    auto storage = OpenStorage(Urls().front(), folder);
    storage->Migrate();
    ConsoleSessions sessions(*storage, std::string(64, 'k'), IDLE, LIFETIME);
    // Both objects share one storage and differ in the key alone, so the refusal by otherKey below
    // shows that the key enters the token.
    ConsoleSessions otherKey(*storage, std::string(64, 'j'), IDLE, LIFETIME);
    const std::int64_t id = NewOperator(*storage, "admin");
    const std::string a = sessions.Create(id, T0), b = sessions.Create(id, T0);
    const std::string csrf = sessions.CsrfToken(a);
    EXPECT_TRUE(sessions.CsrfMatches(a, csrf));
    EXPECT_FALSE(sessions.CsrfMatches(b, csrf));
    EXPECT_FALSE(otherKey.CsrfMatches(a, csrf));
    EXPECT_FALSE(sessions.CsrfMatches(a, ""));
    // A prefix is not enough: the whole token has to match.
    EXPECT_FALSE(sessions.CsrfMatches(a, csrf.substr(0, 63)));
    EXPECT_FALSE(sessions.CsrfMatches(a, a)) << "the session token is not its own CSRF token";
}

TEST_F(ConsoleSessionsTest, TheAuditPagesNewestFirstWithoutGapsOrRepeats) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto storage = OpenStorage(url, folder);
        storage->Migrate();
        const std::string who = "auditor" + Crypto::RandomHex(6);
        for (int i = 0; i < 7; ++i) {
            // The index goes into the time, the target and the new value, so the order and content
            // of the pages can be read back from the entries.
            AuditEntry entry{
                T0 + i, who,       "config-set", 3, "key" + std::to_string(i), std::nullopt, "v" + std::to_string(i),
                "ok",   "10.0.0.1"};
            if (i % 2) entry.oldValue = "old";
            AuditLog::Append(*storage, entry);
        }
        // A shared database holds other tests' entries among ours: only ours are compared.
        std::vector<nlohmann::json> ours;
        std::optional<std::int64_t> before;
        // Other tests' entries can fill whole pages, so the number of pages is not known ahead.
        // The bound of 1000 ends the loop if the cursor never does.
        for (int page = 0; page < 1000 && ours.size() < 7; ++page) {
            auto answer = AuditLog::Page(*storage, 3, before);
            EXPECT_LE(answer["entries"].size(), 3u);
            for (const auto& entry : answer["entries"])
                if (entry["operator"] == who) ours.push_back(entry);
            // A null cursor means nothing older is left. It must be checked before get, which
            // throws on null.
            if (answer["nextBefore"].is_null()) break;
            before = answer["nextBefore"].get<std::int64_t>();
        }
        std::vector<std::string> targets;
        for (const auto& entry : ours) targets.push_back(entry["target"]);
        // Comparing the whole list catches a gap, a repeat and a wrong order at once. On a fresh
        // SQLite file the pages hold key6 to key4, key3 to key1, then key0.
        EXPECT_EQ(targets, (std::vector<std::string>{"key6", "key5", "key4", "key3", "key2", "key1", "key0"}));
        ASSERT_EQ(ours.size(), 7u);
        // ours[0] is i = 6, an even index, so it has no old value. ours[1] is i = 5 and carries
        // "old".
        EXPECT_EQ(ours[0]["oldValue"], nullptr);
        EXPECT_EQ(ours[0]["newValue"], "v6");
        EXPECT_EQ(ours[0]["game"], 3);
        EXPECT_EQ(ours[0]["at"], T0 + 6);
        EXPECT_EQ(ours[0]["address"], "10.0.0.1");
        EXPECT_EQ(ours[1]["oldValue"], "old");
    }
}

}  // namespace
}  // namespace GameServer
