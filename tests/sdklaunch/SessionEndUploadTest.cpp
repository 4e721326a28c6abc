// Short sessions against the real backend (build/server/gameserver on
// 127.0.0.1, auth required): the app played headless on one data folder,
// and what reached the server's event log read back with the operator tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/GameServerProcess.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::GameServerProcess;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SessionEndUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "session-end-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        GameServerProcess::Options options;
        options.games = {GameServerProcess::GamePackageId()};
        options.auth = "required";
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->Start()) << server->Log();
        ASSERT_TRUE(server->SetRemoteConfig(GameServerProcess::GamePackageId(), "enable_server_analytics", "true"));
        // Level 1 won with one stroke, then Next: four gameplay records, below the send threshold.
        std::ofstream(dir / "win-and-next.txt")
            << ReadText(GAME_SOURCE_DIR "/tests/app/scripts/win-level-1.txt") << "wait 1.5\nclick btnNext\n";
    }
    void TearDown() override {
        server.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path Data() const { return dir / "game"; }
    fs::path GameplayFile() const { return Data() / "gol" / "GDgol.gol"; }
    fs::path AdFile() const { return Data() / "gol" / "ADgol.gol"; }

    // One launch; `extra` are more options. Returns the stored settings at exit.
    nlohmann::json Launch(const std::string& extra, double seconds, bool script = true) {
        ++launches;
        const fs::path dump = dir / ("state" + std::to_string(launches) + ".json");
        const fs::path logFile = dir / ("log" + std::to_string(launches) + ".txt");
        std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" GAME_BINARY_DIR
                              "/app' --headless --log-level debug --seconds " +
                              std::to_string(seconds) + " --data-dir '" + Data().string() + "' --backend '" +
                              server->BaseUrl() + "' --dump-state '" + dump.string() + "' " + extra;
        if (script) command += " --script '" + (dir / "win-and-next.txt").string() + "'";
        command += " > '" + logFile.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        log = ReadText(logFile);
        auto state = nlohmann::json::parse(ReadText(dump), nullptr, false);
        EXPECT_TRUE(state.is_object()) << dump << "\n" << log;
        return state.is_object() ? state["settings"] : nlohmann::json::object();
    }

    // The server's records of a channel: (player id, record) per line.
    std::vector<std::pair<int, nlohmann::json>> Records(const std::string& channel) {
        const fs::path file = dir / ("export-" + channel + ".jsonl");
        EXPECT_EQ(server->Admin({"export-events", "--game", GameServerProcess::GamePackageId(), "--channel", channel,
                                 "--output", file.string()}),
                  0);
        std::vector<std::pair<int, nlohmann::json>> rows;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            const auto row = nlohmann::json::parse(line, nullptr, false);
            EXPECT_TRUE(row.is_object()) << line;
            if (row.is_object()) rows.emplace_back(row.value("playerId", -1), row["record"]);
        }
        return rows;
    }
    // "<level>:<result>" -> count of the player's gameplay records.
    std::map<std::string, int> Levels(int playerId) {
        std::map<std::string, int> found;
        for (const auto& [player, record] : Records("level")) {
            if (player != playerId) continue;
            const auto& data = record["data"];
            ++found[std::to_string(data.value("level", -1)) + ":" + data.value("result", "")];
        }
        return found;
    }
    std::size_t Registrations() const { return Occurrences(server->Log(), "POST /v3/games/players 200"); }
    // A channel file that holds no record (missing or a lone line feed).
    bool Emptied(const fs::path& file) const {
        const std::string text = ReadText(file);
        return text.empty() || text == "\n";
    }
    // Queued records as a killed run leaves them: `count` gameplay records of level `level`.
    void Queue(int playerId, int count, int level, double firstEventAt) const {
        std::ostringstream text;
        text << '[';
        for (int i = 0; i < count; ++i) {
            if (i > 0) text << ',';
            text << R"({"userId":)" << playerId << R"(,"sessionId":0,"appVersion":"0.1.0","eventAt":)" << std::fixed
                 << (firstEventAt + i) << R"(,"data":{"level":)" << level << R"(,"result":"LOSE"}})";
        }
        text << "]\n";
        fs::create_directories(GameplayFile().parent_path());
        std::ofstream(GameplayFile(), std::ios::binary) << text.str();
    }

    fs::path dir;
    std::unique_ptr<GameServerProcess> server;
    std::string log;
    int launches = 0;
};

TEST_F(SessionEndUploadTest, TwoShortLaunchesEachWinningALevelPutAllTheirRecordsOnTheServer) {
    const auto first = Launch("", 15);
    const int player = first.value("corvane_player_id", -1);
    ASSERT_GT(player, 0) << log;
    EXPECT_EQ(first.value("mLevelMax", 0), 2) << "level 1 was won";
    std::map<std::string, int> expected{
        {"1:START_LEVEL", 1}, {"1:WIN", 1}, {"1:PASS_FIRSTTIME", 1}, {"2:START_LEVEL", 1}};
    EXPECT_EQ(Levels(player), expected) << log;
    EXPECT_TRUE(Emptied(GameplayFile())) << ReadText(GameplayFile());
    EXPECT_TRUE(Emptied(AdFile())) << ReadText(AdFile());
    EXPECT_NE(log.find("session end: exit"), std::string::npos);

    // Level 1 again, from the splash straight into the level.
    const auto second = Launch("--set-int isFirt=1 --set-int mLevelMax=1", 15);
    EXPECT_EQ(second.value("corvane_player_id", -1), player);
    EXPECT_EQ(second.value("mLevelMax", 0), 2);
    const auto levels = Levels(player);
    EXPECT_EQ(levels.at("1:START_LEVEL"), 2);
    EXPECT_EQ(levels.at("1:WIN"), 2);
    EXPECT_EQ(levels.at("2:START_LEVEL"), 2);
    EXPECT_TRUE(Emptied(GameplayFile())) << ReadText(GameplayFile());
    EXPECT_TRUE(Emptied(AdFile())) << ReadText(AdFile());
    EXPECT_EQ(Registrations(), 1u);
    // The ad records the runs made are there too, each under the player.
    const auto ads = Records("ad");
    EXPECT_FALSE(ads.empty());
    for (const auto& [adPlayer, record] : ads) EXPECT_EQ(adPlayer, player) << record;
}

// The app goes to the background and is ended there: no exit of its own,
// no answer taken on the main thread; the session-end uploads alone deliver.
TEST_F(SessionEndUploadTest, ALaunchEndedInTheBackgroundPutsItsRecordsOnTheServer) {
    const auto state = Launch("--simulate-background 12", 20);
    const int player = state.value("corvane_player_id", -1);
    ASSERT_GT(player, 0) << log;
    EXPECT_NE(log.find("session end: background"), std::string::npos);
    EXPECT_EQ(log.find("session end: exit"), std::string::npos);
    std::map<std::string, int> expected{
        {"1:START_LEVEL", 1}, {"1:WIN", 1}, {"1:PASS_FIRSTTIME", 1}, {"2:START_LEVEL", 1}};
    EXPECT_EQ(Levels(player), expected) << log;
    EXPECT_EQ(state.value("mLevelMax", 0), 2);
}

TEST_F(SessionEndUploadTest, ABacklogOf1200RecordsReachesTheServerInOneLaunch) {
    const int player = Launch("", 6, false).value("corvane_player_id", -1);
    ASSERT_GT(player, 0) << log;
    Queue(player, 1200, 99, 1.0e12);
    Launch("", 8, false);
    std::set<double> arrived;
    for (const auto& [owner, record] : Records("level")) {
        if (record["data"].value("level", 0) != 99) continue;
        EXPECT_EQ(owner, player);
        arrived.insert(record.value("eventAt", 0.0));
    }
    EXPECT_EQ(arrived.size(), 1200u) << log;
    EXPECT_TRUE(Emptied(GameplayFile()));
}

// An identity the backend no longer takes: the player deleted on the
// server (a 401), or the install's key gone (the secret no longer opens).
// One new registration; the queued records and the progress survive.
TEST_F(SessionEndUploadTest, ALostIdentityRegistersAnewOnceAndLosesNothing) {
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "player deleted on the server" : "key file removed");
        std::error_code ec;
        fs::remove_all(Data(), ec);
        const std::size_t registrations = Registrations();
        const auto first = Launch("", 15);
        const int oldId = first.value("corvane_player_id", -1);
        ASSERT_GT(oldId, 0) << log;
        ASSERT_EQ(first.value("mLevelMax", 0), 2);
        if (deleted) {
            ASSERT_EQ(server->Admin({"delete-player", "--game", GameServerProcess::GamePackageId(), "--player",
                                     std::to_string(oldId)}),
                      0);
        } else {
            ASSERT_TRUE(fs::remove(Data() / "secrets.key"));
        }
        Queue(oldId, 3, 77, 2.0e12 + (deleted ? 0 : 100));  // left unsent by the last run

        // A short session: the refusal is met by the uploads at its end, and heals there.
        const auto second = Launch("--set-int isFirt=1", 15, false);
        const int newId = second.value("corvane_player_id", -1);
        EXPECT_GT(newId, 0);
        // A new identity (a deleted player's id may be handed out again: the secret tells them apart).
        EXPECT_NE(second.value("corvane_player_secret", ""), first.value("corvane_player_secret", ""));
        EXPECT_NE(log.find("registered anew as player " + std::to_string(newId)), std::string::npos) << log;
        EXPECT_EQ(Registrations(), registrations + 2) << server->Log();
        EXPECT_EQ(second.value("mLevelMax", 0), 2) << "progress is kept";
        EXPECT_EQ(Occurrences(log, "registering anew (player " + std::to_string(oldId) + ")"), 1u) << log;
        EXPECT_EQ(log.find("GameServices: registering anew failed"), std::string::npos);
        int seeded = 0;
        for (const auto& [owner, record] : Records("level")) {
            if (record["data"].value("level", 0) != 77 || record.value("eventAt", 0.0) < 2.0e12 + (deleted ? 0 : 100) ||
                record.value("eventAt", 0.0) > 2.0e12 + (deleted ? 2 : 102))
                continue;
            ++seeded;
            EXPECT_EQ(owner, newId);
            EXPECT_EQ(record.value("userId", -1), newId) << "restamped";
        }
        EXPECT_EQ(seeded, 3) << log;
        EXPECT_TRUE(Emptied(GameplayFile())) << ReadText(GameplayFile());
    }
}

}  // namespace
