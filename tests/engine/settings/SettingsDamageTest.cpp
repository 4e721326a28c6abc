// Damage to the store file never costs the player a won level: every row
// that still reads is carried into the fresh store, and a file that cannot be
// read for a while is never written over.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/settings/SettingsStore.h"
#include "tests/engine/settings/FaultyDisk.h"
#include "tests/engine/settings/SettingsTestSupport.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Testing::FaultyDisk;
using Testing::LogCapture;
using Testing::ReadBytes;
using Testing::TempFolder;

constexpr int KEYS = 150;
constexpr int EARLIER_WIN = 36;
constexpr int LAST_WIN = 37;
constexpr std::uint32_t PAGE = 4096;  // SQLite's default page size
constexpr std::uint8_t TABLE_LEAF = 0x0D;
constexpr std::uint8_t INDEX_LEAF = 0x0A;

// Fixed-width keys: one never appears inside another.
std::string Key(int i) {
    const std::string n = std::to_string(1000 + i).substr(1);
    return "key-" + n + "-";
}
std::string Text(int i) { return std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i); }

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
fs::path LogOf(const fs::path& file) {
    fs::path log = file;
    log += "-wal";
    return log;
}
std::string Random(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A played store, closed: many rows over several pages, progress at an earlier win.
void Play(const fs::path& file, int progress) {
    SettingsStore store(file);
    ASSERT_TRUE(store.IsPersistent());
    for (int i = 0; i < KEYS; ++i) store.Set(Key(i), Text(i));
    store.Set("mLevelMax", progress);
    store.Set("mLevelCheating", 5);
    store.Set("session_id", 12);
}

// The next win, acknowledged, and then the process is killed: only the log holds it.
void WinAndDie(const fs::path& file) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SettingsStore(file);
        store->Set("mLevelMax", LAST_WIN);
        _exit(store->PendingWrites() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(fs::file_size(LogOf(file)), 0u);
}

// The first page of `type` in the file after the header page, picked by `seed` among them.
std::uint32_t PageOfType(const std::string& bytes, std::uint8_t type, std::uint32_t seed) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t at = PAGE; at + PAGE <= bytes.size(); at += PAGE)
        if (static_cast<std::uint8_t>(bytes[at]) == type) found.push_back(at / PAGE);
    if (found.empty()) return 0;
    return found[std::mt19937(seed)() % found.size()];
}

void SpoilPage(const fs::path& file, std::uint8_t type, std::uint32_t seed) {
    std::string bytes = ReadBytes(file);
    const std::uint32_t page = PageOfType(bytes, type, seed);
    ASSERT_GT(page, 0u) << "no page of type " << int(type);
    bytes.replace(page * PAGE, PAGE, Random(PAGE, seed));
    WriteBytes(file, bytes);
}

// The table leaf pages of a file and of its log's frames, one after another
// (a key also stands in the key index, which holds no values).
std::string TablePages(const std::string& database, const std::string& log) {
    std::string pages;
    const auto add = [&](const std::string& bytes, std::size_t at) {
        if (static_cast<std::uint8_t>(bytes[at]) == TABLE_LEAF) pages += bytes.substr(at, PAGE);
    };
    for (std::size_t at = PAGE; at + PAGE <= database.size(); at += PAGE) add(database, at);
    constexpr std::size_t LOG_HEADER = 32, FRAME_HEADER = 24;
    for (std::size_t at = LOG_HEADER + FRAME_HEADER; at + PAGE <= log.size(); at += FRAME_HEADER + PAGE) add(log, at);
    return pages;
}

// The moved-aside store files (their side files not counted).
std::vector<fs::path> MovedAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (const std::string name = entry.path().filename().string();
            name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal"))
            found.push_back(entry.path());
    return found;
}

TEST(SettingsDamage, EveryRowThatStillReadsIsCarriedAndProgressStays) {
    struct Case {
        const char* name;
        bool killedAfterTheLastWin;  // else the last win was closed into the file
        std::function<void(const fs::path&)> spoil;
        bool damaged;       // moved aside (else the store opens it as it is)
        bool progressKept;  // something undamaged still holds the last win
    };
    const Case cases[] = {
        {"0 bytes, nothing beside it", false, [](const fs::path& f) { fs::resize_file(f, 0); }, true, false},
        {"0 bytes, its log beside it", true, [](const fs::path& f) { fs::resize_file(f, 0); }, true, true},
        {"random header", true,
         [](const fs::path& f) {
             std::string bytes = ReadBytes(f);
             bytes.replace(0, 100, Random(100, 7));
             WriteBytes(f, bytes);
         },
         true, true},
        {"random index page", true, [](const fs::path& f) { SpoilPage(f, INDEX_LEAF, 11); }, true, true},
        {"random table page", true, [](const fs::path& f) { SpoilPage(f, TABLE_LEAF, 13); }, true, true},
        {"another random table page, closed", false, [](const fs::path& f) { SpoilPage(f, TABLE_LEAF, 17); }, true,
         false},
        {"truncated", true, [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) * 3 / 5); }, true, true},
        {"garbage log", false, [](const fs::path& f) { WriteBytes(LogOf(f), Random(3 * PAGE + 100, 19)); }, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path / "settings.sqlite";
        Play(file, c.killedAfterTheLastWin ? EARLIER_WIN : LAST_WIN);
        if (c.killedAfterTheLastWin) WinAndDie(file);
        c.spoil(file);
        // A row reads if its key still stands in a table page of the file or the log.
        const std::string left = TablePages(ReadBytes(file), fs::exists(LogOf(file)) ? ReadBytes(LogOf(file)) : "");
        std::set<int> readable;
        for (int i = 0; i < KEYS; ++i)
            if (left.find(Key(i)) != std::string::npos) readable.insert(i);
        const bool progressReads = left.find("mLevelMax") != std::string::npos;
        {
            LogCapture log;
            SettingsStore store(file);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_EQ(MovedAside(file).size(), c.damaged ? 1u : 0u);
            if (c.damaged) {
                EXPECT_TRUE(log.Has(LogLevel::Warning, "carried " + std::to_string(store.All().size()) + " value(s)"));
            }
            if (std::string_view(c.name).starts_with("0 bytes")) {
                EXPECT_TRUE(log.Has(LogLevel::Warning, "0 bytes"));
            }
            EXPECT_EQ(log.Count(LogLevel::Error), 0);
            for (const int i : readable) EXPECT_EQ(store.Get(Key(i)), SettingValue(Text(i))) << Key(i);
            if (c.progressKept) {
                EXPECT_EQ(store.Get("mLevelMax"), SettingValue(LAST_WIN));
            } else if (store.Has("mLevelMax")) {
                EXPECT_GE(std::get<int>(*store.Get("mLevelMax")), EARLIER_WIN);
            } else {
                EXPECT_FALSE(progressReads) << "the progress row reads but was not carried";
            }
            store.Set("afterwards", 1);
        }
        // The carried rows are in the fresh file, not only in memory.
        SettingsStore reopened(file);
        for (const int i : readable) EXPECT_EQ(reopened.Get(Key(i)), SettingValue(Text(i))) << Key(i);
        if (c.progressKept) {
            EXPECT_EQ(reopened.Get("mLevelMax"), SettingValue(LAST_WIN));
        }
        EXPECT_EQ(reopened.Get("afterwards"), SettingValue(1));
    }
}

// Faults of the disk around a run that starts from stored progress 37:
// progress read back afterwards is never below the last win whose write was
// acknowledged (nothing pending after it), and nothing is moved aside.
TEST(SettingsDamage, FaultsDuringARunNeverPutProgressBelowTheLastAcknowledgedWin) {
    struct Case {
        const char* name;
        // Plays the run; returns the last win that was acknowledged.
        std::function<int(const fs::path&, FaultyDisk&)> run;
        int expected;  // progress on disk afterwards
    };
    const Case cases[] = {
        {"unreadable at launch, readable mid-run",
         [](const fs::path& file, FaultyDisk& disk) {
             disk.noRights = true;
             const std::string before = ReadBytes(file);
             SettingsStore store(file);
             EXPECT_FALSE(store.Has("mLevelMax"));
             // The run sees a fresh install: level 1 won, a first launch counted.
             store.Set("mLevelMax", 2);
             store.Set("session_id", 0);
             store.Set("first_open_time", std::string("-8584000000000000000"));
             store.Set("mSound", 0);
             EXPECT_EQ(ReadBytes(file), before) << "written over while unreadable";
             disk.noRights = false;
             store.Set("mLevelMax", 3);  // the next win reaches the disk, merged with it
             EXPECT_EQ(store.PendingWrites(), 0u);
             EXPECT_EQ(store.Get("mLevelMax"), SettingValue(LAST_WIN));
             EXPECT_EQ(store.Get("session_id"), SettingValue(12));
             EXPECT_EQ(store.Get("first_open_time"), SettingValue(std::string("-8585000000000000000")));
             EXPECT_EQ(store.Get("mSound"), SettingValue(0));  // the run's own setting
             return LAST_WIN;
         },
         LAST_WIN},
        {"read-only folder, writable later",
         [](const fs::path& file, FaultyDisk& disk) {
             disk.readOnlyFolder = true;
             SettingsStore store(file);
             EXPECT_EQ(store.Get("mLevelMax"), SettingValue(LAST_WIN));
             store.Set("mLevelMax", 38);
             EXPECT_EQ(store.PendingWrites(), 1u);
             disk.readOnlyFolder = false;
             store.Set("mLevelMax", 39);
             EXPECT_EQ(store.PendingWrites(), 0u);
             return 39;
         },
         39},
        {"full disk, then space",
         [](const fs::path& file, FaultyDisk& disk) {
             SettingsStore store(file);
             store.Set("mLevelMax", 38);
             disk.diskFull = true;
             store.Set("mLevelMax", 39);
             store.Set("mLevelMax", 40);
             EXPECT_EQ(store.PendingWrites(), 1u);
             disk.diskFull = false;
             EXPECT_TRUE(store.Flush());
             return 40;
         },
         40},
        {"full disk until the end of the run",
         [](const fs::path& file, FaultyDisk& disk) {
             SettingsStore store(file);
             store.Set("mLevelMax", 38);
             disk.diskFull = true;
             store.Set("mLevelMax", 39);
             return 38;
         },
         38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path / "settings.sqlite";
        Play(file, LAST_WIN);
        {
            SettingsStore store(file);
            store.Set("first_open_time", std::string("-8585000000000000000"));
        }
        int acknowledged = 0;
        {
            LogCapture log;
            FaultyDisk disk(folder.path);
            acknowledged = c.run(file, disk);
            EXPECT_FALSE(log.Has(LogLevel::Warning, "moved it aside"));
        }
        EXPECT_TRUE(MovedAside(file).empty());
        SettingsStore reopened(file);
        const auto progress = reopened.Get("mLevelMax");
        ASSERT_TRUE(progress.has_value());
        EXPECT_GE(std::get<int>(*progress), acknowledged);
        EXPECT_EQ(*progress, SettingValue(c.expected));
        for (int i = 0; i < KEYS; i += 7) EXPECT_EQ(reopened.Get(Key(i)), SettingValue(Text(i)));
    }
}

}  // namespace
}  // namespace Engine
