// A store file that cannot be read or written for a while is never taken
// for a corrupt one: the player's progress stays, and writes land later.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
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
using Testing::TempFolder;

// Looks for the mark ".corrupt-" in the names beside the store file, so it also notices a copy
// whose full name the test cannot know.
bool NothingMovedAside(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return false;
    return true;
}

// The store closes when this returns, so its values are on disk before a fault is set up.
void WriteProgress(const fs::path& file) {
    SettingsStore store(file);
    ASSERT_TRUE(store.IsPersistent());
    store.Set("mLevelMax", 37);
    store.Set("mSound", 0);
}

// As a process killed after its writes: the newest values are only in the log.
void WriteProgressAndDie(const fs::path& file) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never deleted, and _exit runs no destructors, so the database is not closed. A clean
        // close would fold the log into the main file and remove it.
        auto* store = new SettingsStore(file);
        store->Set("mLevelMax", 37);
        store->Set("mSound", 0);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::path wal = file;
    wal += "-wal";
    // Proves that the log was really left behind; without it the killed case would be the same as
    // the clean one.
    ASSERT_TRUE(fs::exists(wal));
}

TEST(SettingsStoreFaults, AFileWithoutRightsIsLeftInPlaceAndWritesLandOnceItOpens) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    WriteProgress(file);
    const auto size = fs::file_size(file);
    {
        // Must exist before the store, which opens its file through the default file system of
        // that moment. Locals are destroyed in reverse order, so the store also closes before the
        // real one is restored.
        FaultyDisk disk(folder.path);
        disk.noRights = true;
        LogCapture log;
        SettingsStore store(file);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(log.Has(LogLevel::Error, "left as it is"));
        EXPECT_FALSE(log.Has(LogLevel::Warning, "moved it aside"));
        store.Set("mVibrate", 0);
        EXPECT_EQ(log.Count(LogLevel::Error), 2);  // the open, then one for the write
        // The failed write is kept in memory for a later try.
        EXPECT_EQ(store.PendingWrites(), 1u);
        disk.noRights = false;  // the rights come back within the run
        // This write opens the file again and takes the waiting mVibrate with it, so nothing stays
        // pending.
        store.Set("mMusic", 0);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(store.PendingWrites(), 0u);
        EXPECT_EQ(store.Get("mLevelMax"), SettingValue(37));  // read once it could be opened
    }
    EXPECT_TRUE(NothingMovedAside(file));
    // A file started afresh in place of the old one could be smaller.
    EXPECT_GE(fs::file_size(file), size);
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.Get("mLevelMax"), SettingValue(37));
    EXPECT_EQ(reopened.Get("mVibrate"), SettingValue(0));
    EXPECT_EQ(reopened.Get("mMusic"), SettingValue(0));
}

TEST(SettingsStoreFaults, AReadOnlyFolderShowsTheProgressAndKeepsChangesUntilItIsWritable) {
    // After a clean close the values are in the main file; after a kill they must be read from the
    // log, even in a read-only folder.
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "log left by a killed process" : "closed cleanly");
        TempFolder folder;
        const fs::path file = folder.path / "settings.sqlite";
        if (killed) WriteProgressAndDie(file);
        else WriteProgress(file);
        {
            FaultyDisk disk(folder.path);
            disk.readOnlyFolder = true;
            LogCapture log;
            SettingsStore store(file);
            EXPECT_FALSE(store.IsPersistent());
            EXPECT_EQ(store.Get("mLevelMax"), SettingValue(37));
            EXPECT_EQ(store.Get("mSound"), SettingValue(0));
            EXPECT_TRUE(log.Has(LogLevel::Error, "read 2 value(s)"));
            store.Set("mLevelMax", 38);
            store.Set("mLevelMax", 39);
            // One line for the open plus one for each of the two writes makes 3.
            EXPECT_EQ(log.Count(LogLevel::Error), 3);  // one line per failed write
            EXPECT_EQ(store.Get("mLevelMax"), SettingValue(39));
            disk.readOnlyFolder = false;
            // No further Set follows, so Flush has to do the retry.
            EXPECT_TRUE(store.Flush());
        }
        EXPECT_TRUE(NothingMovedAside(file));
        SettingsStore reopened(file);
        // Both 38 and 39 were waiting for the same key, and the later one must win.
        EXPECT_EQ(reopened.Get("mLevelMax"), SettingValue(39));
        EXPECT_EQ(reopened.Get("mSound"), SettingValue(0));
    }
}

TEST(SettingsStoreFaults, AFullDiskFailsEachWriteOnceAndTheyAreRetriedWhenSpaceReturns) {
    TempFolder folder;
    const fs::path file = folder.path / "settings.sqlite";
    WriteProgress(file);
    {
        FaultyDisk disk(folder.path);
        SettingsStore store(file);
        ASSERT_TRUE(store.IsPersistent());
        // Set after the open, so the fault hits a store that is already working.
        disk.diskFull = true;
        LogCapture log;
        store.Set("mLevelMax", 38);
        store.Set("mLevelCheating", 5);
        store.Delete("mSound");
        EXPECT_EQ(log.Count(LogLevel::Error), 3);
        // Two sets and one delete on three different keys: a delete waits like a write.
        EXPECT_TRUE(log.Has(LogLevel::Error, "3 change(s) pending"));
        // Reads give the new value although it has not reached the disk.
        EXPECT_EQ(store.Get("mLevelMax"), SettingValue(38));
        disk.diskFull = false;
        // The first write that succeeds carries the three waiting changes along and logs no
        // further error.
        store.Set("mMusic", 1);
        EXPECT_EQ(store.PendingWrites(), 0u);
        EXPECT_EQ(log.Count(LogLevel::Error), 3);
    }
    EXPECT_TRUE(NothingMovedAside(file));
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.Get("mLevelMax"), SettingValue(38));
    EXPECT_EQ(reopened.Get("mLevelCheating"), SettingValue(5));
    // WriteProgress had stored mSound, so its absence shows that the waiting delete was carried
    // out.
    EXPECT_FALSE(reopened.Has("mSound"));
    EXPECT_EQ(reopened.Get("mMusic"), SettingValue(1));
}

}  // namespace
}  // namespace Engine
