// The page-by-page reading of a damaged store takes only what the database
// would show: committed pages of the current log over the file's, and no
// row from a page the file has freed.
#include "engine/settings/SettingsSalvage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/settings/SettingsStore.h"
#include "tests/engine/settings/SettingsTestSupport.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Testing::ReadBytes;
using Testing::TempFolder;

// SQLite's write-ahead log starts with a 32-byte header. Frames follow, each a 24-byte frame
// header and then one full page.
constexpr std::size_t LOG_HEADER = 32;
constexpr std::size_t FRAME_HEADER = 24;

// Reads the page size from bytes 8 to 11 of the log header, stored big-endian: 00 00 10 00 gives
// 4096. The bytes are taken as unsigned char so that one above 0x7f does not turn negative before
// the shift. The log must hold at least 12 bytes.
std::uint32_t PageSizeOf(const std::string& log) {
    const auto* p = reinterpret_cast<const unsigned char*>(log.data() + 8);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A store closed at level 36, then a process that stored 37 and was killed:
// the file holds 36, the log 37.
void StoreThenWinAndDie(const fs::path& file, std::string& database, std::string& log) {
    {
        SettingsStore store(file);
        for (int i = 0; i < 40; ++i) store.Set("key" + std::to_string(i), std::string(150, 'k'));
        store.Set("mLevelMax", 36);
    }
    // The first store is closed by now: an SQLite connection must not be carried across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Allocated and not deleted, and _exit runs no destructors. An orderly close could move 37
        // into the database file and leave no log to test.
        auto* store = new SettingsStore(file);
        store->Set("mLevelMax", 37);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Both files are read as plain bytes before another connection opens them, since opening could
    // replay the log and change both.
    database = ReadBytes(file);
    fs::path wal = file;
    wal += "-wal";
    log = ReadBytes(wal);
    ASSERT_GT(log.size(), LOG_HEADER);
}

TEST(SettingsSalvage, TheLogCountsOnlyWithItsCommittedFramesOfThisGeneration) {
    struct Case {
        const char* name;
        std::function<void(std::string& log)> change;
        int expected;
    };
    const Case cases[] = {
        {"committed frames override the file's pages", [](std::string&) {}, 37},
        {"frames of an older generation (other salts) are ignored",
         [](std::string& log) {
             // Steps from frame to frame: with 4096-byte pages they start at 32, 4152, 8272 and so
             // on. Byte 8 of a frame header is the first of its salts, which must match those in
             // the log header. XOR with a nonzero mask is certain to change it.
             for (std::size_t at = LOG_HEADER; at + FRAME_HEADER <= log.size(); at += FRAME_HEADER + PageSizeOf(log))
                 log[at + 8] = static_cast<char>(log[at + 8] ^ 0x5a);
         },
         36},
        {"a transaction without its commit frame is ignored",
         [](std::string& log) {
             // Bytes 4 to 7 of a frame header hold the database size in pages for a commit frame
             // and zero for others. Zeroing them throughout leaves frames but no commit.
             for (std::size_t at = LOG_HEADER; at + FRAME_HEADER <= log.size(); at += FRAME_HEADER + PageSizeOf(log))
                 log.replace(at + 4, 4, std::string(4, '\0'));
         },
         36},
        {"a log of garbage is ignored", [](std::string& log) { log.assign(log.size(), '\x37'); }, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string database, log;
        StoreThenWinAndDie(folder.path / "settings.sqlite", database, log);
        c.change(log);
        const SettingsSalvage::Values values = SettingsSalvage::ScanPages(database, log);
        // 40 keys and the level make 41. The level must count once even when both the file and the
        // log have it.
        EXPECT_EQ(values.size(), 41u);
        ASSERT_TRUE(values.contains("mLevelMax"));
        EXPECT_EQ(values.at("mLevelMax"), SettingValue(c.expected));
    }
}

TEST(SettingsSalvage, DeletedRowsOnFreedPagesDoNotComeBack) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    {
        // Without secure delete (some builds of SQLite have it on), freed
        // pages keep the deleted rows' bytes.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string sql =
            "PRAGMA secure_delete = OFF;"
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL);";
        // 200 rows of 300 bytes fill many pages, so deleting 180 of them empties whole pages,
        // which go to the free list.
        for (int i = 0; i < 200; ++i)
            sql += "INSERT INTO settings VALUES ('key" + std::to_string(i) + "', 2, '" + std::string(300, 'a') + "');";
        // substr counts from 1, so "key150" gives "150". The cast matters: SQLite ranks text above
        // numbers, and an uncast comparison would delete the whole table.
        sql += "DELETE FROM settings WHERE CAST(substr(key, 4) AS INTEGER) >= 20;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::string database = ReadBytes(file);
    // Without this check the test would pass for the wrong reason on a build that wipes deleted
    // rows.
    ASSERT_NE(database.find("key150"), std::string::npos) << "the test needs the freed pages' old bytes";
    const SettingsSalvage::Values values = SettingsSalvage::ScanPages(database, "");
    EXPECT_EQ(values.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(values.contains("key" + std::to_string(i))) << i;
}

TEST(SettingsSalvage, RowsThatOverflowTheirPageAreReadWhole) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    const std::string big(20000, 'z');
    {
        SettingsStore store(file);
        // The marker "end" sits in the last 3 of 20003 bytes, so a read that stops early in the
        // overflow chain shows up as a different value.
        store.Set("big", big + "end");
        store.Set("small", 5);
    }
    const SettingsSalvage::Values values = SettingsSalvage::ScanPages(ReadBytes(file), "");
    EXPECT_EQ(values.size(), 2u);
    // The count check keeps at() from throwing when the key is missing; the int 0 then fails the
    // comparison with the text.
    EXPECT_EQ(values.count("big") ? values.at("big") : SettingValue(0), SettingValue(big + "end"));
}

}  // namespace
}  // namespace Engine
