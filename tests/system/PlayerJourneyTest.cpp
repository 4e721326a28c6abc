// The whole system as a player runs it: the real backend on 127.0.0.1, the
// real app launched headless on one fresh data folder, level 1 won through
// scripted touches, and the server's event log checked with the operator tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "analytics/ServerAnalytics.h"
#include "tests/support/GameServerProcess.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::GameServerProcess;

// Counts matches that do not overlap: the search resumes behind the whole match, so "aa" is found
// twice in "aaaa". `what` must not be empty, or the position would never advance.
std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Gives each test its own data folder and server, with server analytics switched on in the remote
// config before the app first starts. Launch runs the app as a separate process against that
// folder, so a second call in the same test finds what the first one stored.
class PlayerJourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the path is taken from `pattern`
        // after the call.
        std::string pattern = (fs::temp_directory_path() / "player-journey-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        ASSERT_TRUE(server.Start()) << server.Log();
        ASSERT_TRUE(server.SetRemoteConfig(GameServerProcess::GamePackageId(), "enable_server_analytics", "true"));
    }
    void TearDown() override {
        // A server that ends with an error fails the test even when its body passed.
        EXPECT_EQ(server.Stop(), 0) << server.Log();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // One launch of the app; returns its stored settings at exit.
    nlohmann::json Launch(int number, const std::string& script, double seconds) {
        // The number keeps the dumps and logs of several launches apart, while the app's own
        // "game" folder below is shared by them.
        const fs::path dump = dataDir / ("state" + std::to_string(number) + ".json");
        const fs::path logFile = dataDir / ("log" + std::to_string(number) + ".txt");
        // The dummy SDL drivers do without a display and a sound device. timeout stops a hung app
        // after 120 seconds, which then shows as a non-zero status. Paths stand in single quotes,
        // so they must not contain one.
        std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" GAME_BINARY_DIR
                              "/app' --headless --log-level debug --seconds " +
                              std::to_string(seconds) + " --data-dir '" + (dataDir / "game").string() +
                              "' --backend '" + server.BaseUrl() + "' --dump-state '" + dump.string() + "'";
        if (!script.empty()) command += " --script '" + script + "'";
        command += " > '" + logFile.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dump);
        // With exceptions switched off, a missing or broken dump gives a discarded value. The test
        // is then marked as failed but goes on with an empty object.
        auto state = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(state.is_object()) << dump;
        return state.is_object() ? state["settings"] : nlohmann::json::object();
    }

    // Level-channel records on the server: "<level>:<result>" -> count, each
    // checked to belong to `playerId`.
    std::map<std::string, int> LevelRecords(int playerId) {
        const fs::path file = dataDir / "export.jsonl";
        EXPECT_EQ(server.Admin({"export-events", "--game", GameServerProcess::GamePackageId(), "--channel", "level",
                                "--output", file.string()}),
                  0);
        std::map<std::string, int> found;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            const auto row = nlohmann::json::parse(line, nullptr, false);
            EXPECT_TRUE(row.is_object()) << line;
            if (!row.is_object()) continue;
            EXPECT_EQ(row.value("playerId", -1), playerId) << line;
            EXPECT_TRUE(row.value("valid", false)) << line;
            const auto& data = row["record"]["data"];
            // Repeated records add up under one key, so an event uploaded twice shows as 2. A
            // missing level counts as -1 and a missing result as an empty text.
            ++found[std::to_string(data.value("level", -1)) + ":" + data.value("result", "")];
        }
        return found;
    }

    std::size_t Registrations() const { return CountOf(server.Log(), "POST /v3/games/players 200"); }

    // Static because it supplies the initial value of `server` while the fixture is still being
    // constructed.
    static GameServerProcess::Options ServerOptions() {
        GameServerProcess::Options options;
        options.games = {GameServerProcess::GamePackageId()};
        options.boards = {1};
        options.auth = "required";
        return options;
    }

    GameServerProcess server{ServerOptions()};
    fs::path dataDir;
};

TEST_F(PlayerJourneyTest, FirstLaunchRegistersAndLevelOneReachesTheServerOnce) {
    const std::string script = GAME_SOURCE_DIR "/tests/app/scripts/win-level-1.txt";
    // Long enough for the records below the send threshold to go out.
    const double seconds = 10 + Analytics::ServerAnalytics::LEFTOVER_UPLOAD_DELAY;
    const std::map<std::string, int> expected{{"1:START_LEVEL", 1}, {"1:WIN", 1}, {"1:PASS_FIRSTTIME", 1}};

    const auto first = Launch(1, script, seconds);
    const int playerId = first.value("corvane_player_id", -1);
    EXPECT_GT(playerId, 0);
    EXPECT_TRUE(first.value("corvane_player_secret", "").starts_with("v1:")) << "the secret is stored sealed";
    EXPECT_EQ(first.value("mLevelMax", 0), 2) << "level 1 was won";
    // The default -1 keeps a missing session_id from passing as the 0 of a first launch.
    EXPECT_EQ(first.value("session_id", -1), 0);
    EXPECT_EQ(Registrations(), 1u) << server.Log();
    // Sent with the player's secret: the server runs with --auth required and
    // files each record under the player the secret names.
    auto records = LevelRecords(playerId);
    // Indexing yields 0 for an absent key, so a record that never arrived fails the comparison
    // instead of throwing.
    for (const auto& [key, count] : expected) EXPECT_EQ(records[key], count) << key << "\n" << server.Log();

    // Same script, same data folder: the player id must be kept and the session number must rise
    // from 0 to 1. The export covers both launches, so sending the first launch's records again
    // would raise a count to 2.
    const auto second = Launch(2, script, seconds);
    EXPECT_EQ(second.value("corvane_player_id", -1), playerId);
    EXPECT_EQ(second.value("session_id", -1), 1);
    EXPECT_EQ(Registrations(), 1u) << "the second launch registers again:\n" << server.Log();
    records = LevelRecords(playerId);
    for (const auto& [key, count] : expected) EXPECT_EQ(records[key], count) << key << " after the second launch";
    // The counts would still be right if a refused upload had succeeded on a later attempt, so
    // refusals are looked for separately.
    EXPECT_EQ(CountOf(server.Log(), "POST /v4/eventlog/level 401"), 0u) << server.Log();
}

}  // namespace
