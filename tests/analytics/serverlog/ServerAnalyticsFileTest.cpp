/*
 * Checks what the server event log leaves on disk while uploads are off: the exact shape of each
 * record, the recovery of damaged files, failed writes, the queue cap and the order of records. A
 * test logs through ServerAnalytics, waits on the returned future and then reads the channel's
 * file back, comparing it with the queue in memory where both matter. Tests that need a channel to
 * load a prepared file reset first, write the file, then initialise, since loading happens at
 * initialisation. The injected failures are static state and have to be cleared again before the
 * next write that should succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/SDKLogsPrefs.h"
#include "analytics/serverlog/ChannelFile.h"
#include "analytics/serverlog/RecordList.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/Application.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"
#include "tests/support/LogCapture.h"

using Analytics::ChannelFile;
using Analytics::GAMEPLAY_STATE;
using Analytics::ServerAnalytics;
using Analytics::ServerLogChannel;
namespace fs = std::filesystem;

namespace {

class ServerAnalyticsFileTest : public ServerLogFixture {
protected:
    // The player id of -1 is what the records below carry as their userId.
    void SetUp() override {
        ServerLogFixture::SetUp();
        ZendrikSDK::CorvanePlayerPrefs::PlayerId(-1);
        AllowUploads(false, false);  // files only, player not registered
    }
    // Returns the ids in file order, so comparing the result checks order as well as content.
    std::vector<std::string> AdIds(const nlohmann::ordered_json& records) {
        std::vector<std::string> ids;
        for (const auto& r : records) ids.push_back(r["adId"].get<std::string>());
        return ids;
    }
};

TEST_F(ServerAnalyticsFileTest, FirstRecordOnAFreshInstallMakesTheFolderAndAOneRecordArray) {
    // The folder must be absent beforehand, otherwise the test would not show that the first write
    // creates it.
    ASSERT_FALSE(fs::exists(sandbox->Folder() / "gol"));
    Analytics::SDKLogsPrefs::SessionID(3);
    // Taken before logging, so it is a lower bound for the record's eventAt.
    const double before = ServerAnalytics::GetCurrentMilisSec();
    auto decided = ServerAnalytics::LogAnalyticsGameplay(Gameplay(12, GAMEPLAY_STATE::START_LEVEL), false);
    // The gameplay future is polled with a zero wait while frames are stepped. The ad tests block
    // on get() instead, and their future also carries whether the write succeeded.
    ASSERT_TRUE(StepUntil([&] { return decided.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));

    const std::string text = FileText(ServerAnalytics::gameDataLogPath);
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact: " << text;
    // The first line feed is also the last character, so the whole array sits on one line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    // The ordered variant keeps members as they stand in the file. Plain nlohmann::json sorts them
    // by key, which would make the order check below meaningless.
    const auto records = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    std::vector<std::string> members;
    for (const auto& item : r.items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"userId", "sessionId", "appVersion", "eventAt", "data"}));
    EXPECT_EQ(r["userId"], -1);
    EXPECT_EQ(r["sessionId"], 3);
    EXPECT_EQ(r["appVersion"], Engine::Application::Version());
    EXPECT_GE(r["eventAt"].get<double>(), before);
    EXPECT_EQ(r["data"].dump(), R"({"level":12,"result":"START_LEVEL"})");
}

TEST_F(ServerAnalyticsFileTest, AdRecordMembersAndEnumTextsInOrder) {
    struct Case {
        Analytics::AdType type;
        Analytics::AdRequestType state;
        const char* typeText;
        const char* stateText;
    };
    using Analytics::AdRequestType;
    using Analytics::AdType;
    // The last row uses values outside both enums: 7 and 12 must come out as the texts "7" and
    // "12" instead of being dropped or mapped to a name.
    const Case cases[] = {
        {AdType::videorewarded, AdRequestType::request, "videorewarded", "request"},
        {AdType::inter, AdRequestType::loadsuccess, "inter", "loadsuccess"},
        {AdType::banner, AdRequestType::canreachreward, "banner", "canreachreward"},
        {AdType::native, AdRequestType::clickad, "native", "clickad"},
        {static_cast<AdType>(7), static_cast<AdRequestType>(12), "7", "12"},
    };
    // Waiting for each write before logging the next record keeps records[i] matched to cases[i].
    for (const Case& c : cases)
        ASSERT_TRUE(
            ServerAnalytics::LogAnalyticsAds("default", "appodeal", "standin", c.type, c.state, 0.5, "USD").get());
    const auto records = FileRecords(ServerAnalytics::adLogPath);
    ASSERT_EQ(records.size(), std::size(cases));
    std::vector<std::string> members;
    for (const auto& item : records[0].items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"userId", "sessionId", "appVersion", "eventAt", "adId", "adPlatform",
                                                 "adNetwork", "adType", "state", "revenue", "currency"}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i]["adType"], cases[i].typeText);
        EXPECT_EQ(records[i]["state"], cases[i].stateText);
        EXPECT_EQ(records[i]["revenue"], 0.5);
    }
}

TEST_F(ServerAnalyticsFileTest, GameplayStatesByNameAndOutsideTheRangeAsDecimalText) {
    // Values 0 to 4 have names. 5 is the first one past the end and -2 lies below the range, so
    // both fall back to decimal text.
    const std::pair<int, const char*> cases[] = {{0, "WIN"},         {1, "LOSE"}, {2, "REPLAY"}, {3, "PASS_FIRSTTIME"},
                                                 {4, "START_LEVEL"}, {5, "5"},    {-2, "-2"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ((Analytics::DataGameplay{1, static_cast<GAMEPLAY_STATE>(value)}.toJSON()["result"]), text);
}

TEST_F(ServerAnalyticsFileTest, ExtraMembersFollowLevelAndResultAndOnlyThoseThatAreSet) {
    struct Case {
        Analytics::GameplayExtras extras;
        const char* data;
    };
    // A member is written only when it says something: a chapter that is not empty, skipped when
    // true, hints when above zero, so -3 is left out like 0. In the file skipped comes before
    // hints, although the initialisers give hints first: {"levels", 1, true} ends in
    // "skipped":true,"hints":1.
    const Case cases[] = {
        {{}, R"({"level":7,"result":"WIN"})"},
        {{"", 0, false}, R"({"level":7,"result":"WIN"})"},
        {{"levels", 0, false}, R"({"level":7,"result":"WIN","chapter":"levels"})"},
        {{"levelschapterhuman", 2, false}, R"({"level":7,"result":"WIN","chapter":"levelschapterhuman","hints":2})"},
        {{"levels", 1, true}, R"({"level":7,"result":"WIN","chapter":"levels","skipped":true,"hints":1})"},
        {{"levels", -3, true}, R"({"level":7,"result":"WIN","chapter":"levels","skipped":true})"},
        {{"", 1, false}, R"({"level":7,"result":"WIN","hints":1})"},
    };
    for (const Case& c : cases) {
        auto decided = ServerAnalytics::LogAnalyticsGameplay(Gameplay(7, GAMEPLAY_STATE::WIN), c.extras, false);
        ASSERT_TRUE(StepUntil([&] { return decided.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    }
    const auto records = FileRecords(ServerAnalytics::gameDataLogPath);
    ASSERT_EQ(records.size(), std::size(cases));
    // Comparing the dumped text catches a wrong member order and a stray extra member, which a
    // lookup by key would miss.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(records[i]["data"].dump(), cases[i].data) << i;
    // The record itself keeps its specified members around the extended "data".
    std::vector<std::string> members;
    for (const auto& item : records.back().items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"userId", "sessionId", "appVersion", "eventAt", "data"}));
}

TEST_F(ServerAnalyticsFileTest, APlacementIsTheAdRecordsLastMemberAndAnEmptyOneIsLeftOut) {
    using Analytics::AdRequestType;
    using Analytics::AdType;
    ASSERT_TRUE(ServerAnalytics::LogAnalyticsAds("rv", "appodeal", "standin", AdType::videorewarded,
                                                 AdRequestType::show, 0.0, "USD", "hint")
                    .get());
    // Same call with an empty placement: the member must be missing altogether, not present as an
    // empty string.
    ASSERT_TRUE(ServerAnalytics::LogAnalyticsAds("rv", "appodeal", "standin", AdType::videorewarded,
                                                 AdRequestType::show, 0.0, "USD", "")
                    .get());
    const auto records = FileRecords(ServerAnalytics::adLogPath);
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> members;
    for (const auto& item : records[0].items()) members.push_back(item.key());
    EXPECT_EQ(members, (std::vector<std::string>{"userId", "sessionId", "appVersion", "eventAt", "adId", "adPlatform",
                                                 "adNetwork", "adType", "state", "revenue", "currency", "placement"}));
    EXPECT_EQ(records[0]["placement"], "hint");
    EXPECT_FALSE(records[1].contains("placement"));
}

// Each case loads a damaged file, then logs one more record to show that the channel carries on
// from what it could keep.
TEST_F(ServerAnalyticsFileTest, CorruptFilesKeepTheLongestPrefixOfWholeRecordsAndAreMovedAside) {
    const std::string a = R"({"userId":1,"adId":"a"})";
    const std::string b = R"({"userId":1,"adId":"b"})";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> kept;
    };
    // Reading stops at the first element that is not a whole record, so in the case with a number
    // among the records `b` is lost although it is intact itself. With text after the array
    // nothing is lost, yet the file still counts as corrupt. The 5000 open brackets must end in a
    // rejected record, not in an exhausted stack.
    const Case cases[] = {
        {"cut inside the second record", "[" + a + "," + b.substr(0, 10), {"a"}},
        {"cut after a comma", "[" + a + "," + b + ",", {"a", "b"}},
        {"not JSON at all", "\x01garbage", {}},
        {"an object, not an array", a, {}},
        {"a number among the records", "[" + a + ",7," + b + "]", {"a"}},
        {"nested far too deep", "[" + a + ",{\"x\":" + std::string(5000, '[') + "}]", {"a"}},
        {"text after the array", "[" + a + "]x", {"a"}},
    };
    LogCapture log;
    int moved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel has to forget the previous case before the file is replaced, so that the
        // initialisation below loads the new text.
        ServerAnalytics::ResetForTesting();
        WriteFile(ServerAnalytics::adLogPath, c.text);
        ServerAnalytics::InitAnalyticsAds();
        ++moved;
        EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), c.kept.size());
        // The file now holds what was kept, and logging goes on.
        ASSERT_TRUE(LogAd("new").get());
        auto expected = c.kept;
        expected.push_back("new");
        EXPECT_EQ(AdIds(FileRecords(ServerAnalytics::adLogPath)), expected);
        EXPECT_TRUE(fs::exists(FilePath(ServerAnalytics::adLogPath).string() + ".corrupt-1"));
    }
    // One message per damaged file, so seven cases give seven.
    EXPECT_EQ(log.Count("is not a whole JSON array of records"), static_cast<std::size_t>(moved));
    // At most three bad copies are kept, the newest as "-1".
    int copies = 0;
    // Seven files were moved aside in this loop, but the older copies beyond the limit must be
    // gone.
    for (const auto& entry : fs::directory_iterator(FilePath(ServerAnalytics::adLogPath).parent_path()))
        if (entry.path().string().find(".corrupt-") != std::string::npos) ++copies;
    EXPECT_EQ(copies, ChannelFile::MAX_CORRUPT_COPIES);
    EXPECT_FALSE(fs::exists(FilePath(ServerAnalytics::adLogPath).string() + ".corrupt-4"));
}

TEST_F(ServerAnalyticsFileTest, WholeFilesAndALoneLineFeedAreNotCorrupt) {
    // An empty file, a lone line feed and spaces around or between the elements all count as
    // whole. The last text has two records, which the size check after the loop relies on.
    for (const std::string text : {"", "\n", "  [ ]  \n", R"([{"adId":"a"} , {"adId":"b"}])"}) {
        ServerAnalytics::ResetForTesting();
        WriteFile(ServerAnalytics::adLogPath, text);
        ServerAnalytics::InitAnalyticsAds();
        // Pending writes are finished first, so the check for a moved copy looks at a settled
        // folder.
        ServerAnalytics::WaitForWrites();
        EXPECT_FALSE(fs::exists(FilePath(ServerAnalytics::adLogPath).string() + ".corrupt-1")) << text;
    }
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 2u);
}

TEST_F(ServerAnalyticsFileTest, AFailedWriteAtAnyStepLeavesTheLastWholeFileAndTheNextWriteCatchesUp) {
    LogCapture log;
    using Step = ChannelFile::Step;
    int logged = 0;
    // Each round logs two records, one written normally and one with the failure injected. The
    // good write of the next round also brings the record that failed before: after "2" is logged
    // the file holds 0, 1 and 2.
    for (const Step step : {Step::CreateFolder, Step::Open, Step::Write, Step::Sync, Step::Rename, Step::SyncFolder}) {
        SCOPED_TRACE(static_cast<int>(step));
        ASSERT_TRUE(LogAd(std::to_string(logged++)).get());
        // The get() above has already waited for the write, so this is the settled content that a
        // failed write must leave untouched.
        const std::string before = FileText(ServerAnalytics::adLogPath);

        ChannelFile::FailAtForTesting(step);
        // The future yields false when the write fails, though the record stays queued in memory.
        EXPECT_FALSE(LogAd(std::to_string(logged++)).get());
        ChannelFile::FailAtForTesting(Step::None);
        const std::string after = FileText(ServerAnalytics::adLogPath);
        if (step == Step::SyncFolder) {
            // The new file was already in place; only its folder entry may lag.
            EXPECT_EQ(nlohmann::json::parse(after).size(), static_cast<std::size_t>(logged));
        } else {
            EXPECT_EQ(after, before);
        }
        // A failed write also has to clean up its temporary file.
        EXPECT_FALSE(fs::exists(FilePath(ServerAnalytics::adLogPath).string() + ".tmp"));
        EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), static_cast<std::size_t>(logged)) << "memory keeps it";
    }
    EXPECT_EQ(log.Count("WriteStringToFile " + FilePath(ServerAnalytics::adLogPath).string() + " injected failure"),
              6u);
    ASSERT_TRUE(LogAd("last").get());
    // Twelve records from the six rounds plus "last" make 13, so no failed write cost a record.
    EXPECT_EQ(FileRecords(ServerAnalytics::adLogPath).size(), static_cast<std::size_t>(logged + 1));
}

TEST_F(ServerAnalyticsFileTest, AnUnreadableFileIsNotTakenForACorruptOne) {
    // A folder where the file should be cannot be read (even by root), and
    // nothing may be moved aside for it.
    ServerAnalytics::ResetForTesting();
    // Creates a directory at the very path of the channel's file.
    fs::create_directories(FilePath(ServerAnalytics::adLogPath));
    LogCapture log;
    ServerAnalytics::InitAnalyticsAds();
    EXPECT_TRUE(log.Contains("ReadStringFromFile " + FilePath(ServerAnalytics::adLogPath).string()));
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 0u);
    EXPECT_FALSE(fs::exists(FilePath(ServerAnalytics::adLogPath).string() + ".corrupt-1"));
    EXPECT_TRUE(fs::is_directory(FilePath(ServerAnalytics::adLogPath)));
    // Logging goes on into the side file; the folder stays as it is.
    EXPECT_TRUE(LogAd("a").get());
    EXPECT_TRUE(log.Contains("records go to " + ChannelFile::SidePath(FilePath(ServerAnalytics::adLogPath)).string()));
    EXPECT_TRUE(fs::is_directory(FilePath(ServerAnalytics::adLogPath)));
    // The queue holds only the new record, as nothing could be loaded from the unreadable path.
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 1u);
}

TEST_F(ServerAnalyticsFileTest, TheQueueIsCappedOldestDroppedAndCounted) {
    const std::size_t cap = ServerLogChannel::MAX_QUEUED_RECORDS;
    std::shared_future<bool> last;
    // Only the last future is kept. Once it is true, the file must already reflect all the records
    // logged before it.
    for (std::size_t i = 0; i < cap + 5; ++i) last = LogAd(std::to_string(i));
    EXPECT_TRUE(last.get());
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), cap);
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().DroppedRecords(), 5u);
    const auto records = FileRecords(ServerAnalytics::adLogPath);
    ASSERT_EQ(records.size(), cap);
    // Ids run from 0 to cap + 4. The five oldest, 0 to 4, were dropped, so the file starts at "5".
    EXPECT_EQ(records.front()["adId"], "5");
    EXPECT_EQ(records.back()["adId"], std::to_string(cap + 4));

    // A file left with more than the cap is cut on loading, oldest first.
    ServerAnalytics::ResetForTesting();
    std::vector<std::string> longer;
    // Ids 0 to cap + 2 are three too many, so loading drops 0, 1 and 2 and the queue starts at
    // "3".
    for (std::size_t i = 0; i < cap + 3; ++i) longer.push_back(R"({"adId":")" + std::to_string(i) + R"("})");
    WriteFile(ServerAnalytics::adLogPath,
              Analytics::RecordList::Join(longer, [](const std::string& r) -> const std::string& { return r; }));
    ServerAnalytics::InitAnalyticsAds();
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), cap);
    EXPECT_EQ(nlohmann::json::parse(ServerAnalytics::AnalyticsAds().Records().front())["adId"], "3");
}

TEST_F(ServerAnalyticsFileTest, RecordsLoggedFasterThanTheDiskEndInTheFileInOrder) {
    std::vector<std::shared_future<bool>> written;
    // No future is waited for while logging, so records can pile up behind a running write.
    for (int i = 0; i < 300; ++i) written.push_back(LogAd(std::to_string(i)));
    // Every future must still come true, including those of records that had to wait for an
    // earlier write.
    for (auto& w : written) EXPECT_TRUE(w.get());
    const auto ids = AdIds(FileRecords(ServerAnalytics::adLogPath));
    ASSERT_EQ(ids.size(), 300u);
    // Ids are compared by position, so a lost, doubled or swapped record shows up at its index.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], std::to_string(i));
}

}  // namespace
