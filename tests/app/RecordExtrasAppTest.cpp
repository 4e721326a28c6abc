// The built app, headless with the ad stand-in loading and playing by itself,
// driven by touches only; its channel files are read after the run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Each test runs the built app as a child process on its own temporary folder, then reads the JSON
// files it left there. Run must therefore come before Channel and the two readers built on it,
// GameplayData and RewardedShowRecords.
class RecordExtrasAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running side by side apart; remove_all clears
        // what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("record-extras-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error code, a failed clean-up is ignored instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // One run on a fresh data folder; videos load at once and last one second.
    void Run(const std::string& options) {
        // A hung app is stopped after 120 seconds, and timeout then exits with a non-zero code,
        // which fails the check below.
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" GAME_BINARY_DIR
                                    "/app' --headless --log-level off --data-dir '" +
                                    (folder / "data").string() +
                                    "' --ads-delay 0.5 --ads-fill 1 --ads-precache 0 --ads-video 1 " + options +
                                    " > '" + (folder / "log.txt").string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Script(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // The stream is a temporary, closed at the end of this statement, so the script is fully
        // written before the app opens it.
        std::ofstream(path) << text;
        return path.string();
    }
    // A missing or malformed file parses to a discarded value instead of throwing. That fails the
    // check, and the empty array returned lets callers loop as usual. The ordered type keeps the
    // keys as the app wrote them, which the text comparisons in the tests rely on.
    nlohmann::ordered_json Channel(const char* file) const {
        std::ifstream in(folder / "data" / "gol" / file);
        auto records = nlohmann::ordered_json::parse(in, nullptr, false);
        EXPECT_TRUE(records.is_array()) << file;
        return records.is_array() ? records : nlohmann::ordered_json::array();
    }
    std::vector<std::string> GameplayData() const {
        std::vector<std::string> out;
        for (const auto& r : Channel("GDgol.gol")) out.push_back(r["data"].dump());
        return out;
    }
    // "<state> <placement or ->" of the rewarded-video records of the show.
    // Loads are the network's own caching, part of no show, and carry none.
    std::vector<std::string> RewardedShowRecords() const {
        std::vector<std::string> out;
        for (const auto& r : Channel("ADgol.gol")) {
            if (r["adType"] != "videorewarded") continue;
            const std::string state = r["state"];
            if (state == "loadsuccess" || state == "loadfail") {
                EXPECT_FALSE(r.contains("placement")) << r.dump();
                continue;
            }
            // A hint's video gives "show hint"; a record without a placement would give "show -"
            // and so fail the comparison instead of throwing.
            out.push_back(state + " " + r.value("placement", std::string("-")));
        }
        return out;
    }

    fs::path folder;
};

// The ready-made winning script is reused with a hint tap spliced in before its stroke, so the win
// itself is played as in the plain script.
TEST_F(RecordExtrasAppTest, AHintWatchedThenAWinGivesTheWinItsHint) {
    // The level-1 stroke, after a tap on the hint and its video.
    std::ifstream in(GAME_SOURCE_DIR "/tests/app/scripts/win-level-1.txt");
    std::stringstream stroke;
    stroke << in.rdbuf();
    std::string text = stroke.str();
    // The tap goes right after this opening wait, and its own wait of 2 seconds outlasts the
    // one-second video, so the stroke does not begin while the video plays.
    const std::string start = "wait 5.0\n";
    const auto at = text.find(start);
    // Should the script's opening wait change, the test stops here rather than insert the tap at a
    // wrong place.
    ASSERT_NE(at, std::string::npos);
    text.insert(at + start.size(), "click btnHint\nwait 2.0\n");
    Run("--seconds 14 --script '" + Script("hint.txt", text + "wait 2.0\n") + "'");

    // The count of hints belongs to the WIN record alone; the start and first-pass records stay
    // without it.
    EXPECT_EQ(GameplayData(), (std::vector<std::string>{
                                  R"({"level":1,"result":"START_LEVEL","chapter":"levels"})",
                                  R"({"level":1,"result":"WIN","chapter":"levels","hints":1})",
                                  R"({"level":1,"result":"PASS_FIRSTTIME","chapter":"levels"})",
                              }));
    EXPECT_EQ(RewardedShowRecords(), (std::vector<std::string>{"request hint", "show hint", "canreachreward hint"}));
}

TEST_F(RecordExtrasAppTest, ASkipLogsTheLevelAsLostAndSkippedWithoutAWin) {
    // The wait after the tap gives the video time to end and level 2 time to start, which the
    // third record below shows.
    Run("--seconds 8 --script '" + Script("skip.txt", "wait 5.0\nclick btnSkip\nwait 2.0\n") + "'");
    // The whole list is compared, so a WIN or PASS_FIRSTTIME for the skipped level would fail
    // here.
    EXPECT_EQ(GameplayData(), (std::vector<std::string>{
                                  R"({"level":1,"result":"START_LEVEL","chapter":"levels"})",
                                  R"({"level":1,"result":"LOSE","chapter":"levels","skipped":true})",
                                  R"({"level":2,"result":"START_LEVEL","chapter":"levels"})",
                              }));
    EXPECT_EQ(RewardedShowRecords(), (std::vector<std::string>{"request skip", "show skip", "canreachreward skip"}));
}

TEST_F(RecordExtrasAppTest, AChaptersLevelsCarryItsFolder) {
    // No script and no --seconds here: autoplay drives the run, and if it did not end, the timeout
    // in Run would fail the test.
    Run("--autoplay --chapter Around --from 1 --to 2");
    // Three records per level, six for the two. The chapter is asked for as "Around" but recorded
    // as "levelschapteraround", and level numbers count within the chapter.
    EXPECT_EQ(GameplayData(), (std::vector<std::string>{
                                  R"({"level":1,"result":"START_LEVEL","chapter":"levelschapteraround"})",
                                  R"({"level":1,"result":"WIN","chapter":"levelschapteraround"})",
                                  R"({"level":1,"result":"PASS_FIRSTTIME","chapter":"levelschapteraround"})",
                                  R"({"level":2,"result":"START_LEVEL","chapter":"levelschapteraround"})",
                                  R"({"level":2,"result":"WIN","chapter":"levelschapteraround"})",
                                  R"({"level":2,"result":"PASS_FIRSTTIME","chapter":"levelschapteraround"})",
                              }));
}

}  // namespace
