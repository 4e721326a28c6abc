// The player's privacy, played headless against a backend on 127.0.0.1:
// under the required consent mode nothing leaves before the player answers
// (a raw recording server sees every request), accepting sends what was
// held and refusing drops it; the Privacy page downloads the player's data
// and deletes it, by clicks as a player would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/GameServerProcess.h"
#include "tests/support/RawCaptureServer.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::GameServerProcess;

// The whole file as bytes. A file that is missing or cannot be opened gives an empty string and no
// error, which GameplayRecordsOnDevice relies on.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a temporary folder. Launches share the app's data folder inside it, so a later
// launch finds what an earlier one left; the backend runs only once a test calls StartServer.
class PrivacyLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards
        // it holds the path of the created folder.
        std::string pattern = (fs::temp_directory_path() / "privacy-launch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        server.reset();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Not part of SetUp, because the consent tests play their first launch against a raw capture
    // server. The remote setting is stored before any launch can ask for it.
    void StartServer() {
        GameServerProcess::Options options;
        options.games = {GameServerProcess::GamePackageId()};
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->Start()) << server->Log();
        ASSERT_TRUE(server->SetRemoteConfig(GameServerProcess::GamePackageId(), "enable_server_analytics", "true"));
    }

    fs::path Data() const { return dir / "game"; }
    // Scripts lie beside the data folder, not in it, so clearing Data() leaves them alone. The
    // temporary stream closes at the end of its statement, so the text is on disk before the path
    // is returned; a repeated name overwrites the file.
    fs::path Script(const std::string& name, const std::string& text) const {
        const fs::path file = dir / (name + ".txt");
        std::ofstream(file) << text;
        return file;
    }
    // One launch; returns the state dump at exit.
    nlohmann::json Launch(const std::string& backend, const std::string& extra, double seconds) {
        // Numbers the output files, so launches in one test keep separate dumps and logs: the
        // first writes state1.json and log1.txt.
        ++launches;
        const fs::path dump = dir / ("state" + std::to_string(launches) + ".json");
        const fs::path logFile = dir / ("log" + std::to_string(launches) + ".txt");
        // `timeout` ends a hung app after 120 seconds with a non-zero status, which the check on
        // the exit status reports. The single quotes keep each path one shell word, and `extra`
        // must stand before the redirection.
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" GAME_BINARY_DIR
                                    "/app' --headless --log-level debug --advertising-id ad-id-7777 --seconds " +
                                    std::to_string(seconds) + " --data-dir '" + Data().string() + "' --backend '" +
                                    backend + "' --dump-state '" + dump.string() + "' " + extra + " > '" +
                                    logFile.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        log = FileText(logFile);
        // With exceptions off, a missing or broken dump parses to a discarded value that is no
        // object: the check fails with the log printed, and the caller gets an empty object.
        auto state = nlohmann::json::parse(FileText(dump), nullptr, false);
        EXPECT_TRUE(state.is_object()) << dump << "\n" << log;
        return state.is_object() ? state : nlohmann::json::object();
    }
    // Runs one operator command and returns its output. A test that wants the command to fail
    // passes the status it expects, as the deletion test does with 1.
    std::string Admin(const std::vector<std::string>& args, int expectedStatus = 0) const {
        std::string out;
        EXPECT_EQ(server->Admin(args, &out), expectedStatus) << args[0];
        return out;
    }
    // Counts the entries of the queue file in the data folder. A missing or empty file is read as
    // "[]" and so counts 0, as does text that is no JSON array.
    std::size_t GameplayRecordsOnDevice() const {
        const std::string text = FileText(Data() / "gol" / "GDgol.gol");
        auto records = nlohmann::json::parse(text.empty() ? "[]" : text, nullptr, false);
        return records.is_array() ? records.size() : 0;
    }
    // The consent details the ad stand-in was given, in order.
    static std::vector<std::string> ConsentCalls(const nlohmann::json& state) {
        // Joins name and arguments: a call named Initialize with args "consent=false" becomes
        // "Initialize consent=false". Other calls are skipped.
        std::vector<std::string> calls;
        for (const auto& call : state["ads"]["calls"])
            if (call["name"] == "Initialize" || call["name"] == "UpdateConsent")
                calls.push_back(call["name"].get<std::string>() + " " + call.value("args", ""));
        return calls;
    }

    fs::path dir;
    std::unique_ptr<GameServerProcess> server;
    // Output of the latest launch only; each Launch replaces it.
    std::string log;
    int launches = 0;
};

TEST_F(PrivacyLaunchTest, UnderRequiredNothingLeavesBeforeTheAnswerAndAcceptingSendsWhatWasHeld) {
    // First launch, unanswered: the game goes on to level 1 under the question,
    // its records stay on the device, and not one request goes out.
    {
        // Lives only in this block, so it is gone before the real backend starts, while the data
        // folder carries the held records over.
        RawCaptureServer raw;
        const auto state = Launch(raw.BaseUrl(), "--consent-mode required", 8);
        // The message is built only when the check fails, that is when there is at least one
        // request, so front() has an element to return.
        EXPECT_TRUE(raw.Requests().empty()) << raw.Requests().front().requestLine;
        EXPECT_NE(log.find("SDKInitializer: waiting for the player's privacy choices"), std::string::npos);
        EXPECT_GE(GameplayRecordsOnDevice(), 1U);
        EXPECT_EQ(state["settings"].value("corvane_advertising_id", "<none>"), "<none>");
    }
    // Second launch, accepted: registration with the identifier, the held records sent.
    StartServer();
    // Counted before the next launch, which is expected to empty the file.
    const std::size_t held = GameplayRecordsOnDevice();
    const auto state = Launch(server->BaseUrl(),
                              "--consent-mode required --script '" +
                                  Script("accept", "wait 1.0\nclick btnPrivacyAcceptAll\nwait 4\n").string() + "'",
                              40);
    const int player = state["settings"].value("corvane_player_id", -1);
    ASSERT_GE(player, 0) << log;
    const auto exported = nlohmann::json::parse(
        Admin({"export-player", "--game", GameServerProcess::GamePackageId(), "--player", std::to_string(player)}));
    EXPECT_EQ(exported["player"]["advertisingId"], "ad-id-7777");
    EXPECT_EQ(exported["player"]["device"].value("dCpuCount", 0) > 0, true);
    // At least, not exactly: the second launch may add records of its own to the held ones.
    EXPECT_GE(exported["events"].size(), held);
    EXPECT_EQ(GameplayRecordsOnDevice(), 0U);
    // Consent starts as false and is raised by one update after the click.
    EXPECT_EQ(ConsentCalls(state),
              (std::vector<std::string>{"Initialize consent=false", "UpdateConsent consent=true"}));
}

TEST_F(PrivacyLaunchTest, RefusingDropsWhatWasHeldAndNothingMoreIsEverQueued) {
    {
        RawCaptureServer raw;
        Launch(raw.BaseUrl(), "--consent-mode required", 8);
        EXPECT_TRUE(raw.Requests().empty());
        // Something must be held here, or the zero after the refusal would prove nothing.
        EXPECT_GE(GameplayRecordsOnDevice(), 1U);
    }
    StartServer();
    auto state = Launch(server->BaseUrl(),
                        "--consent-mode required --script '" +
                            Script("refuse", "wait 1.0\nclick btnPrivacyRefuseAll\nwait 4\n").string() + "'",
                        40);
    const int player = state["settings"].value("corvane_player_id", -1);
    ASSERT_GE(player, 0) << "registration still happens, with only what the choices allow\n" << log;
    const auto exported = nlohmann::json::parse(
        Admin({"export-player", "--game", GameServerProcess::GamePackageId(), "--player", std::to_string(player)}));
    EXPECT_EQ(exported["player"]["advertisingId"], "");
    EXPECT_TRUE(exported["player"]["device"].empty()) << exported["player"]["device"].dump();
    EXPECT_TRUE(exported["events"].empty());
    EXPECT_EQ(GameplayRecordsOnDevice(), 0U);
    // No UpdateConsent follows: a refusal leaves the value given at the start.
    EXPECT_EQ(ConsentCalls(state), std::vector<std::string>{"Initialize consent=false"});

    // A later launch plays on: still nothing queued, nothing sent.
    Launch(server->BaseUrl(), "--consent-mode required", 20);
    EXPECT_EQ(GameplayRecordsOnDevice(), 0U);
    // Counts over the whole game, not one player, so a record filed under any id would show.
    EXPECT_EQ(Admin({"count-events", "--game", GameServerProcess::GamePackageId()}), "0\n");
}

TEST_F(PrivacyLaunchTest, ThePrivacyPageDownloadsThePlayersDataAndDeletesIt) {
    StartServer();
    // Someone else on the same backend, whose data must not show.
    {
        const auto other = server->Request("POST", "/v3/games/players",
                                           R"({"name":"Other","dModel":"OtherPhone","dIdentifier":"other-device"})",
                                           {"pn: " + GameServerProcess::GamePackageId(), "p: 1"});
        ASSERT_EQ(other.status, 200) << other.body;
    }
    // Plays the whole deletion twice, without and with the tick that also resets progress.
    for (bool resetProgress : {false, true}) {
        SCOPED_TRACE(resetProgress ? "progress reset too" : "progress kept");
        std::error_code ec;
        // Each round begins like a new install, while the server and its players carry on from the
        // round before.
        fs::remove_all(Data(), ec);
        // A first launch registers (and plays to the menu's progress of 5).
        auto first = Launch(server->BaseUrl(), "--set-int mLevelMax=5 --set-int isFirt=0", 8);
        const int player = first["settings"].value("corvane_player_id", -1);
        ASSERT_GE(player, 0) << log;

        // The 4 seconds after the download click leave time for the copy to arrive before the
        // deletion is asked for.
        std::string clicks =
            "wait 5.0\nclick ClickButtonSetting\nwait 0.5\nclick btnPrivacy\nwait 0.5\n"
            "click btnPrivacyDownload\nwait 4\nclick btnPrivacyDelete\nwait 0.5\n";
        // The tick has to come after the delete click and before the confirming one, hence the
        // script built in pieces.
        if (resetProgress) clicks += "click btnPrivacyResetTick\nwait 0.2\n";
        clicks += "click btnPrivacyConfirmDelete\nwait 4\n";
        auto second = Launch(server->BaseUrl(), "--script '" + Script("privacy-page", clicks).string() + "'", 14);

        // The copy is this player's, and nobody else's.
        const std::string copy = FileText(Data() / "my-player-data.json");
        const auto doc = nlohmann::json::parse(copy, nullptr, false);
        ASSERT_TRUE(doc.is_object()) << copy.substr(0, 200) << "\n" << log;
        EXPECT_EQ(doc["player"]["playerId"], player);
        // Searches the raw text instead of chosen fields, so the other player's values would be
        // found anywhere in the copy.
        EXPECT_EQ(copy.find("other-device"), std::string::npos);
        EXPECT_EQ(copy.find("OtherPhone"), std::string::npos);

        // The backend holds no row of the player; the device forgot them.
        Admin({"export-player", "--game", GameServerProcess::GamePackageId(), "--player", std::to_string(player)}, 1);
        EXPECT_EQ(second["settings"].value("corvane_player_id", -1), -1) << log;
        EXPECT_EQ(second["settings"].value("corvane_player_secret", "<none>"), "<none>");
        // -1 is the default for a missing key: a reset leaves no stored level, otherwise the 5 set
        // at the first launch remains.
        EXPECT_EQ(second["settings"].value("mLevelMax", -1), resetProgress ? -1 : 5);

        // The next launch registers a new player.
        auto third = Launch(server->BaseUrl(), "", 8);
        const int next = third["settings"].value("corvane_player_id", -1);
        EXPECT_GE(next, 0) << log;
        EXPECT_NE(next, player);
    }
}

}  // namespace
