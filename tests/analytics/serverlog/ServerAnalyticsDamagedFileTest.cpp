// A channel file that cannot be read for a while loses no record: it is
// kept untouched, the run's records go to its side file, and the two are
// merged once it reads again, mid-run or at a later launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analytics/serverlog/ChannelFile.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"

using Analytics::ChannelFile;
using Analytics::ServerAnalytics;
namespace fs = std::filesystem;

namespace {

class ServerAnalyticsDamagedFileTest : public ServerLogFixture {
protected:
    void SetUp() override {
        ServerLogFixture::SetUp();
        ZendrikSDK::CorvanePlayerPrefs::PlayerId(-1);
        AllowUploads(false, false);  // files only
    }
    void TearDown() override {
        ChannelFile::FailReadsForTesting({});
        ServerLogFixture::TearDown();
    }

    fs::path Main() const { return FilePath(ServerAnalytics::adLogPath); }
    fs::path Side() const { return ChannelFile::SidePath(Main()); }
    static std::string Bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string Record(const std::string& adId, int userId = 1) {
        return R"({"userId":)" + std::to_string(userId) + R"(,"sessionId":3,"adId":")" + adId + R"("})";
    }
    // A new process: the channel forgets everything and loads its file.
    static void Launch() {
        ServerAnalytics::ResetForTesting();
        ServerAnalytics::InitAnalyticsAds();
    }
    static std::vector<std::string> QueuedIds() {
        std::vector<std::string> ids;
        for (const std::string& r : ServerAnalytics::AnalyticsAds().Records())
            ids.push_back(nlohmann::json::parse(r)["adId"].get<std::string>());
        return ids;
    }
};

TEST_F(ServerAnalyticsDamagedFileTest, UnreadableThenReadableKeepsEveryRecordOnce) {
    // One launch: the file reads at its start or not, records are logged,
    // and it may read again after `loggedBefore` of them.
    struct Run {
        bool readableAtStart;
        int loggedBefore;
        bool readableMidRun;
        int loggedAfter;
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"unreadable at launch, readable mid-run", {{false, 2, true, 2}}},
        {"unreadable for the whole run", {{false, 3, false, 0}}},
        {"unreadable for two launches", {{false, 2, false, 0}, {false, 2, false, 0}}},
        {"unreadable, nothing logged", {{false, 0, false, 0}}},
        {"unreadable, readable mid-run, unreadable again", {{false, 1, true, 1}, {false, 2, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerAnalytics::ResetForTesting();
        fs::remove_all(Main().parent_path());
        const std::string earlier = "[" + Record("old0") + "," + Record("old1") + "," + Record("old2") + "]\n";
        WriteFile(ServerAnalytics::adLogPath, earlier);
        std::vector<std::string> expected = {"old0", "old1", "old2"};
        int next = 0;
        for (const Run& run : c.runs) {
            const std::string before = Bytes(Main());
            ChannelFile::FailReadsForTesting(run.readableAtStart ? fs::path() : Main());
            Launch();
            for (int i = 0; i < run.loggedBefore; ++i, ++next) {
                ASSERT_TRUE(LogAd("r" + std::to_string(next)).get());
                expected.push_back("r" + std::to_string(next));
            }
            if (!run.readableAtStart) {
                EXPECT_EQ(Bytes(Main()), before) << "written over while unreadable";
            }
            if (run.readableMidRun) {
                ChannelFile::FailReadsForTesting({});
                // Another reader in between must not take the merge from the writer.
                EXPECT_NE(ServerAnalytics::ReadStringFromFile(ServerAnalytics::adLogPath).find("old0"),
                          std::string::npos);
            }
            for (int i = 0; i < run.loggedAfter; ++i, ++next) {
                ASSERT_TRUE(LogAd("r" + std::to_string(next)).get());
                expected.push_back("r" + std::to_string(next));
            }
            ServerAnalytics::WaitForWrites();
            ChannelFile::FailReadsForTesting({});
        }
        // The launch where it reads: every record once, in the order logged.
        Launch();
        EXPECT_EQ(QueuedIds(), expected);
        ASSERT_TRUE(LogAd("last").get());
        expected.push_back("last");
        std::vector<std::string> inFile;
        for (const auto& r : FileRecords(ServerAnalytics::adLogPath)) inFile.push_back(r["adId"].get<std::string>());
        EXPECT_EQ(inFile, expected);
        EXPECT_FALSE(fs::exists(Side())) << "the side file goes once merged";
        EXPECT_FALSE(fs::exists(Main().string() + ".corrupt-1"));
    }
}

TEST_F(ServerAnalyticsDamagedFileTest, AMergeCutShortByAKillLeavesNoDuplicate) {
    // The merged file was written (with the player id stamped since), the
    // side file not yet removed.
    WriteFile(ServerAnalytics::adLogPath,
              "[" + Record("old0") + "," + Record("s0", PLAYER_ID) + "," + Record("s1", PLAYER_ID) + "]\n");
    { std::ofstream(Side(), std::ios::binary) << "[" + Record("s0", -1) + "," + Record("s1", -1) + "]\n"; }
    Launch();
    EXPECT_EQ(QueuedIds(), (std::vector<std::string>{"old0", "s0", "s1"}));
    ASSERT_TRUE(LogAd("next").get());
    EXPECT_EQ(FileRecords(ServerAnalytics::adLogPath).size(), 4u);
    EXPECT_FALSE(fs::exists(Side()));
}

TEST_F(ServerAnalyticsDamagedFileTest, AnUnreadableSideFileIsLeftForTheNextLaunch) {
    WriteFile(ServerAnalytics::adLogPath, "[" + Record("old0") + "]\n");
    { std::ofstream(Side(), std::ios::binary) << "[" + Record("s0") + "]\n"; }
    ChannelFile::FailReadsForTesting(Side());
    Launch();
    ASSERT_TRUE(LogAd("a").get());
    EXPECT_TRUE(fs::exists(Side()));
    ChannelFile::FailReadsForTesting({});
    Launch();
    EXPECT_EQ(QueuedIds(), (std::vector<std::string>{"old0", "a", "s0"}));
}

TEST_F(ServerAnalyticsDamagedFileTest, TemporaryFilesLeftByKillsAreRemovedAtStart) {
    const fs::path folder = Main().parent_path();
    fs::create_directories(folder);
    const fs::path mine[] = {Main().string() + ".tmp", Side().string() + ".tmp",
                             FilePath(ServerAnalytics::gameDataLogPath).string() + ".tmp"};
    for (const fs::path& stale : mine) std::ofstream(stale) << "[{\"cut";
    const fs::path foreign = folder / "notes.tmp";
    std::ofstream(foreign) << "not ours";
    ServerAnalytics::ResetForTesting();  // as a new process: the channels take their files
    for (const fs::path& stale : mine) EXPECT_FALSE(fs::exists(stale)) << stale;
    EXPECT_TRUE(fs::exists(foreign));
}

}  // namespace
