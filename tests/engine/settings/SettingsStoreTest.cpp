/*
 * Runs SettingsStore against real SQLite files in temporary folders and checks what is left after
 * a reopen, a killed process, a damaged file or a lock held elsewhere. The usual path is to write
 * through one store, let its scope end, then open another on the same file and compare. That order
 * matters, because an open store keeps its file locked: raw connections, which plant or count
 * rows, also need it closed first. Log lines are collected in one shared list, so a capture is set
 * up before the store whose messages it should see.
 */
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/settings/SettingsTestSupport.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Testing::LogCapture;
using Testing::TempFolder;

// Copies the bytes out, since reading a float through an integer pointer is undefined. 0.0f gives
// 0 and -0.0f gives 0x80000000, although the two compare equal.
std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// The reverse of Bits, for building NaNs with a chosen payload.
float FromBits(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Floats compare by bits: -0.0 and NaN payloads must come back unchanged.
void ExpectSameValue(const SettingValue& expected, const SettingValue& actual, const std::string& key) {
    // The type is settled first: int 1 and float 1.0f are different settings. Stopping here also
    // keeps std::get<float> below from throwing on another type.
    ASSERT_EQ(expected.index(), actual.index()) << "type of \"" << key << "\"";
    if (const float* f = std::get_if<float>(&expected)) {
        EXPECT_EQ(Bits(*f), Bits(std::get<float>(actual))) << "bits of \"" << key << "\"";
    } else {
        // Plain equality will do for ints and text; for floats it would accept 0.0f for -0.0f and
        // reject a NaN that came back intact.
        EXPECT_EQ(expected, actual) << "value of \"" << key << "\"";
    }
}

void ExpectSameValues(const std::map<std::string, SettingValue, std::less<>>& expected, const SettingsStore& store) {
    // The size check catches surplus keys, which the loop over the expected ones would not notice.
    ASSERT_EQ(expected.size(), store.All().size());
    for (const auto& [key, value] : expected) {
        const auto actual = store.Get(key);
        ASSERT_TRUE(actual.has_value()) << "missing \"" << key << "\"";
        ExpectSameValue(value, *actual, key);
    }
}

// Runs SQL on a file through a connection of its own, as another tool would.
void RawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs several statements separated by semicolons. It allocates a message on
    // failure, which the caller frees; on success the pointer stays null, which sqlite3_free
    // accepts.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Counts rows through a second connection: it sees only committed changes.
int RawCount(const fs::path& file, const std::string& where) {
    sqlite3* db = nullptr;
    // A failed open or query leaves -1, which cannot be mistaken for a count of 0 rows.
    int count = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // The condition is pasted in as SQL, so it must be a literal from the tests.
        const std::string sql = "SELECT COUNT(*) FROM settings WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when opening fails, so the close is outside the if.
    sqlite3_close(db);
    return count;
}

std::vector<fs::path> MovedAside(const fs::path& file) {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + ".corrupt-";
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the next line runs.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A healthy store file spanning many pages.
void WriteLargeStore(const fs::path& file) {
    SettingsStore store(file);
    // The letter follows from the key's number, so a test can work out what a salvaged row must
    // hold: key30 has 30 % 26 = 4, hence 1000 times 'e'.
    for (int i = 0; i < 100; ++i) {
        store.Set("key" + std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26)));
    }
}

TEST(SettingsStore, ValuesSurviveReopenBitForBit) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    // Edge values of each type, with hostile keys among them. "text.nul" passes its length, 6 + 1
    // + 5 = 12, because a plain literal would end at the zero byte.
    const std::map<std::string, SettingValue, std::less<>> values = {
        {"int.zero", 0},
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"float.tenth", 0.1f},
        {"float.negative-zero", -0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan-payload", FromBits(0x7fc12345u)},
        {"text.empty", std::string()},
        {"text.unicode", std::string("h\u00e9llo w\u00f6rld \u2014 \u4e16\u754c \U0001F3AE")},
        {"text.quotes", std::string("it's \"quoted\"'); DROP TABLE settings; --")},
        {"text.nul", std::string("before\0after", 12)},
        {"text.long", std::string(100000, 'x')},
        {"\u043a\u043b\u044e\u0447 \U0001F511", 1},
        {"O'Brien \"key\"", 2},
        {"'); DELETE FROM settings; --", 3},
        {"", std::string("empty key")},
    };
    {
        SettingsStore store(file);
        ASSERT_TRUE(store.IsPersistent());
        for (const auto& [key, value] : values) store.Set(key, value);
        // Checked before closing too, which tells a value spoiled by Set from one spoiled by
        // saving or loading.
        ExpectSameValues(values, store);
    }
    // The braces above have closed the first store; with it still open this one would be refused
    // the file.
    SettingsStore reopened(file);
    ExpectSameValues(values, reopened);
}

TEST(SettingsStore, LastWriteWinsWithItsType) {
    const float nanA = FromBits(0x7fc00001u);
    const float nanB = FromBits(0x7fc00002u);
    struct Case {
        const char* key;
        std::vector<SettingValue> writes;
    };
    const Case cases[] = {
        {"zero-then-negative-zero", {0.0f, -0.0f}},
        {"nan-then-other-nan", {nanA, nanB}},
        {"int-then-equal-float", {1, 1.0f}},
        {"float-then-equal-int", {1.0f, 1}},
        {"text-then-int", {std::string("7"), 7}},
        {"int-then-text", {7, std::string("7")}},
        {"same-value-twice", {5, 5}},
    };
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    std::map<std::string, SettingValue, std::less<>> expected;
    {
        SettingsStore store(file);
        for (const Case& c : cases) {
            for (const SettingValue& value : c.writes) store.Set(c.key, value);
            expected[c.key] = c.writes.back();
        }
        ExpectSameValues(expected, store);
    }
    SettingsStore reopened(file);
    ExpectSameValues(expected, reopened);
}

TEST(SettingsStore, DeletesSurviveReopen) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    {
        SettingsStore store(file);
        store.Set("a", 1);
        store.Set("b", 2.0f);
        store.Set("c", std::string("three"));
        store.Delete("b");
        // Deleting a key that does not exist must be harmless and leave the others alone.
        store.Delete("never-set");
        EXPECT_FALSE(store.Has("b"));
    }
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.Has("a"));
        EXPECT_FALSE(store.Has("b"));
        EXPECT_TRUE(store.Has("c"));
        // The next block reopens the file, so the emptying must have reached the disk and not just
        // the values in memory.
        store.DeleteAll();
        EXPECT_TRUE(store.All().empty());
    }
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.All().empty());
        // A store that was emptied must still take writes; the last reopen finds this one alone.
        store.Set("after", 4);
    }
    SettingsStore store(file);
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_EQ(store.Get("after"), SettingValue(4));
}

TEST(SettingsStore, EachWriteIsCommittedBeforeItReturns) {
    // The store keeps its file locked while open, so the proof is a process
    // killed right after its writes returned: what it wrote must be there.
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SettingsStore(file);  // never closed: the process just ends
        store->Set("a", 1);
        store->Set("b", std::string("two"));
        store->Set("a", 3);
        store->Set("gone", 4);
        store->Delete("gone");
        // _exit skips the destructor, so an orderly close cannot be what saved the writes. The
        // exit code carries the child's result, as a failed assertion in the child would not reach
        // the parent's test run.
        _exit(store->IsPersistent() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, hence WIFEXITED first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::path shm = file;
    shm += "-shm";
    EXPECT_FALSE(fs::exists(shm));  // exclusive locking keeps the log's index in memory
    // Exactly one row with 3 shows that the second write to "a" replaced the first. These counts
    // run before the store below takes the lock.
    EXPECT_EQ(RawCount(file, "key = 'a' AND value = 3"), 1);
    EXPECT_EQ(RawCount(file, "key = 'b' AND value = 'two'"), 1);
    EXPECT_EQ(RawCount(file, "key = 'gone'"), 0);
    SettingsStore store(file);
    store.DeleteAll();
    EXPECT_TRUE(store.All().empty());
    SettingsStore* reopened = nullptr;
    {
        // A second store on the same file is refused while the first holds it.
        LogCapture log;
        reopened = new SettingsStore(file);
        EXPECT_FALSE(reopened->IsPersistent());
    }
    delete reopened;
}

TEST(SettingsStore, UnreadableFileIsMovedAsideAndAFreshStoreWorks) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& f) {
             std::string bytes;
             // A fixed, repeatable pattern: i = 0 gives 0 and i = 1 gives 7919 % 251 = 138.
             // Starting with a zero byte, it cannot pass for SQLite's header text.
             for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) % 251);
             WriteBytes(f, bytes);
         }},
        {"garbage with a stale log beside it",
         [](const fs::path& f) {
             WriteBytes(f, std::string(3000, '\x5a'));
             fs::path wal = f;
             wal += "-wal";
             WriteBytes(wal, std::string(5000, '\x01'));
         }},
        {"truncated inside the header",
         [](const fs::path& f) {
             WriteLargeStore(f);
             // SQLite's file header is 100 bytes long, so 50 leaves not even that whole.
             fs::resize_file(f, 50);
         }},
        {"truncated to half",
         [](const fs::path& f) {
             WriteLargeStore(f);
             // The header and the first pages stay intact while later pages it refers to are gone,
             // so the file looks valid at first and some rows can still be read.
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"a foreign database",
         [](const fs::path& f) { RawExec(f, "CREATE TABLE scores (id INTEGER, points INTEGER)"); }},
        {"a settings table of another shape",
         [](const fs::path& f) { RawExec(f, "CREATE TABLE settings (name TEXT, data BLOB)"); }},
        {"a directory",
         [](const fs::path& f) {
             // With a file inside, the directory cannot be cleared by a simple remove; it has to
             // be renamed as it is.
             fs::create_directory(f);
             WriteBytes(f / "inside.txt", "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path / "settings.sqlite";
        c.spoil(file);
        {
            // The capture comes first because the store reports the move while it is being
            // constructed.
            LogCapture log;
            SettingsStore store(file);
            EXPECT_TRUE(store.IsPersistent());
            // Only rows that still read come along, each with its own value
            // (a file cut in half still holds some of the large store's).
            for (const auto& [key, value] : store.All()) {
                // Must stop here for a foreign key: std::stoi throws when no digits follow the
                // first three characters.
                ASSERT_TRUE(key.starts_with("key")) << key;
                const int i = std::stoi(key.substr(3));
                EXPECT_EQ(value, SettingValue(std::string(1000, static_cast<char>('a' + i % 26)))) << key;
            }
            // Only this case is sure to leave readable rows; for the others the loop above may
            // have nothing to check.
            if (std::string_view(c.name) == "truncated to half") {
                EXPECT_FALSE(store.All().empty());
            }
            EXPECT_TRUE(log.Has(LogLevel::Warning, ".corrupt-"));
            EXPECT_TRUE(log.Has(LogLevel::Warning, "value(s) that still read"));
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
            store.Set("fresh", 1);
        }
        const std::vector<fs::path> moved = MovedAside(file);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(fs::exists(moved[0]));
        fs::path staleWal = file;
        staleWal += "-wal";
        // A log left beside the fresh file would be read as the fresh file's own.
        EXPECT_FALSE(fs::exists(staleWal));

        // A new capture empties the shared list, so the warnings of the first opening do not count
        // against the reopen.
        LogCapture log;
        SettingsStore reopened(file);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        EXPECT_EQ(reopened.Get("fresh"), SettingValue(1));
        // Still one file set aside: the replacement opens as a healthy store and is not moved in
        // turn.
        EXPECT_EQ(MovedAside(file).size(), 1u);
    }
}

TEST(SettingsStore, MalformedRowsAreSkippedAndTheRestLoads) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    {
        SettingsStore store(file);
        store.Set("good", 1);
    }
    // Each row breaks one rule: a type code that is not 0, 1 or 2, text under the int code,
    // 5000000000 beyond the int limit of 2147483647, float bits below zero, a number under the
    // text code, and a type that is itself text. An INTEGER column in SQLite keeps 'x' as text, so
    // the insert succeeds.
    RawExec(file,
            "INSERT INTO settings (key, type, value) VALUES"
            " ('unknown type', 9, 1), ('int as text', 0, 'abc'), ('int too big', 0, 5000000000),"
            " ('negative float bits', 1, -1), ('text as int', 2, 3), ('type as text', 'x', 1)");
    LogCapture log;
    SettingsStore store(file);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "skipped 6"));
    ASSERT_EQ(store.All().size(), 1u);
    EXPECT_EQ(store.Get("good"), SettingValue(1));
    // Bad rows alone do not condemn the file; it stays in place.
    EXPECT_TRUE(MovedAside(file).empty());
}

TEST(SettingsStore, LockedFileIsLeftAloneForTheNextRun) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    RawExec(file,
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL);"
            "INSERT INTO settings VALUES ('kept', 0, 9)");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // An exclusive transaction keeps other connections out until the COMMIT below, as another
    // running program might.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        SettingsStore store(file);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(log.Has(LogLevel::Error, "memory only"));
        store.Set("memory", 1);
        EXPECT_EQ(store.Get("memory"), SettingValue(1));
    }
    // The lock must be released before the last store opens, or that one would fall back to memory
    // as well.
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // A locked file is not a damaged one: moving it aside would take away the holder's data.
    EXPECT_TRUE(MovedAside(file).empty());
    SettingsStore store(file);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.Get("kept"), SettingValue(9));
    // What was set while the store ran in memory is dropped with it and does not turn up in the
    // file later.
    EXPECT_FALSE(store.Has("memory"));
}

TEST(SettingsStore, FileThatCannotBeCreatedFallsBackToMemory) {
    TempFolder folder;
    // A plain file stands where the path needs a folder, so neither the folder nor the database
    // can be created, whatever the user's rights.
    const fs::path notAFolder = folder.path / "plain-file";
    WriteBytes(notAFolder, "keep me");
    LogCapture log;
    SettingsStore store(notAFolder / "settings.sqlite");
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(log.Has(LogLevel::Error, "memory only"));
    store.Set("k", std::string("v"));
    EXPECT_EQ(store.Get("k"), SettingValue(std::string("v")));
    EXPECT_TRUE(fs::is_regular_file(notAFolder));
    // "keep me" is 7 bytes: the obstacle was not overwritten.
    EXPECT_EQ(fs::file_size(notAFolder), 7u);
}

TEST(SettingsStore, EmptyPathIsMemoryOnlyAndQuiet) {
    LogCapture log;
    SettingsStore store;
    EXPECT_FALSE(store.IsPersistent());
    store.Set("k", 1);
    store.Delete("k");
    store.Set("k", 2);
    EXPECT_EQ(store.Get("k"), SettingValue(2));
    // Having no path is a chosen mode and not a failure, so it logs neither warnings nor errors.
    // Counts are not negative, so a sum of 0 means both are 0.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace Engine
