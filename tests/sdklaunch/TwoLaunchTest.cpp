// The game played headless twice on one fresh data folder, against a backend
// on 127.0.0.1: the first launch registers, the second does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/FakeGameBackend.h"
#include "tests/support/GameServerProcess.h"

namespace {

namespace fs = std::filesystem;

// A recognizable text, so that searching the logs and files for it shows whether the secret was
// written out in plain form.
constexpr const char* SECRET = "two-launch-Secret-0xBEEF";

// Each test gets its own new folder, while the launches inside one test share it; that is how the
// second launch finds what the first one stored.
class TwoLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the final name can
        // be taken from the string only after the call.
        std::string pattern = (fs::temp_directory_path() / "two-launch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        fs::remove_all(dataDir, ec);
    }

    // One launch: 6 s of game time headless; returns the stored settings.
    nlohmann::json Launch(const std::string& backendUrl, int number) {
        // Numbered, so the second launch does not overwrite the first one's output. Both files lie
        // in the data folder, which brings them under ExpectNoFileHolds too.
        const fs::path dump = dataDir / ("state" + std::to_string(number) + ".json");
        const fs::path logFile = dataDir / ("log" + std::to_string(number) + ".txt");
        // The dummy SDL drivers let the game run without a display or sound device. Standard
        // output is redirected first and standard error then joined to it, so one file holds both.
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" GAME_BINARY_DIR
                                    "/app' --headless --seconds 6 --log-level debug --data-dir '" +
                                    dataDir.string() + "' --backend '" + backendUrl + "' --dump-state '" +
                                    dump.string() + "' > '" + logFile.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dump);
        // With exceptions off, a missing or broken dump gives a discarded value instead of a
        // throw. That is not an object, so the caller receives an empty one and its value()
        // lookups return their fallbacks.
        auto state = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(state.is_object()) << dump;
        std::ifstream logIn(logFile);
        // Replaces the previous content: logs holds the latest launch alone, so checks on the
        // first launch must come before the second.
        logs.assign(std::istreambuf_iterator<char>(logIn), std::istreambuf_iterator<char>());
        return state.is_object() ? state["settings"] : nlohmann::json::object();
    }

    // No file of the data folder holds `text`.
    void ExpectNoFileHolds(const std::string& text) const {
        // Covers settings, dumps and logs of the launches so far. Reading in binary compares the
        // bytes as stored.
        for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(content.find(text), std::string::npos) << entry.path();
        }
    }

    fs::path dataDir;
    std::string logs;
};

TEST_F(TwoLaunchTest, FirstLaunchRegistersAndTheSecondSendsNothing) {
    SdkTest::FakeGameBackend backend;
    backend.SetRegistrationReply(
        {200, std::string(R"({"playerId": 1234, "deviceId": "dev-1234", "name": "Player1234", "secret": ")") + SECRET +
                  "\"}"});

    const auto first = Launch(backend.BaseUrl(), 1);
    EXPECT_EQ(backend.Count("/v3/games/players"), 1u);
    // The fallbacks here and below, such as -1 and -9, differ from the expected values, so a
    // missing key fails the check instead of passing as 0.
    EXPECT_EQ(first.value("corvane_player_id", -1), 1234);
    EXPECT_EQ(first.value("corvane_device_id", ""), "dev-1234");
    const std::string sealed = first.value("corvane_player_secret", "");
    EXPECT_TRUE(sealed.starts_with("v1:")) << sealed;
    // The first-open date-time text: a local time, so a negative number.
    const std::string firstOpen = first.value("corvane_first_open", "");
    EXPECT_TRUE(firstOpen.starts_with("-")) << firstOpen;
    // Counts from zero: 0 after the first launch and 1 after the second.
    EXPECT_EQ(first.value("session_id", -9), 0);
    EXPECT_EQ(first.value("first_run", -9), 0);
    EXPECT_EQ(logs.find(SECRET), std::string::npos);
    EXPECT_NE(logs.find("GameServices: registered as player 1234"), std::string::npos);

    // Same folder and same backend, so the stored player is what keeps the registration count at
    // 1.
    const auto second = Launch(backend.BaseUrl(), 2);
    EXPECT_EQ(backend.Count("/v3/games/players"), 1u);  // nothing more
    EXPECT_EQ(second.value("corvane_player_id", -1), 1234);
    EXPECT_EQ(second.value("session_id", -9), 1);
    EXPECT_EQ(second.value("corvane_first_open", ""), firstOpen);
    EXPECT_EQ(logs.find("rest request url: /v3/games/players"), std::string::npos);
    EXPECT_EQ(logs.find(SECRET), std::string::npos);
    ExpectNoFileHolds(SECRET);
}

TEST_F(TwoLaunchTest, AgainstTheRealBackend) {
    TestSupport::GameServerProcess::Options options;
    options.games = {TestSupport::GameServerProcess::GamePackageId()};
    TestSupport::GameServerProcess server(options);
    ASSERT_TRUE(server.Start()) << server.Log();

    const auto first = Launch(server.BaseUrl(), 1);
    // The server picks the id, so the test asks just for a non-negative one here and for the same
    // one after the second launch.
    const int id = first.value("corvane_player_id", -1);
    EXPECT_GE(id, 0) << logs;
    EXPECT_TRUE(first.value("corvane_player_secret", "").starts_with("v1:"));
    EXPECT_TRUE(first.value("corvane_first_open", "").starts_with("-"));
    EXPECT_EQ(first.value("session_id", -9), 0);
    // Proves the text to search for does appear when a registration is sent, which gives its
    // absence after the second launch a meaning.
    EXPECT_NE(logs.find("rest request url: /v3/games/players"), std::string::npos);
    EXPECT_NE(logs.find("ReportPlayerTask 200"), std::string::npos);

    const auto second = Launch(server.BaseUrl(), 2);
    EXPECT_EQ(second.value("corvane_player_id", -1), id);
    EXPECT_EQ(second.value("session_id", -9), 1);
    EXPECT_EQ(logs.find("rest request url: /v3/games/players"), std::string::npos);
}

}  // namespace
