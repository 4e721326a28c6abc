// The backend's player secret: sealed at rest, a bearer header on the wire
// (never on the requests that hand one out), and absent from the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RawCaptureServer.h"
#include "tests/support/SdkSandbox.h"

namespace {

using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::Network::RestClient;

constexpr const char* SECRET = "s3cr3t-Pl4yer-9f8e7d";

// The answer echoes the secret in a member whose name says nothing, and in
// plain text, so only value scrubbing keeps it out of the log.
const std::string ECHO_BODY = std::string(R"({"echo":")") + SECRET + R"(","secret":")" + SECRET + R"("})";
const std::string ECHO_RESPONSE = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(ECHO_BODY.size()) +
                                  "\r\nConnection: close\r\n\r\n" + ECHO_BODY;

class PlayerSecretHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::BackendAddress::Set(server.BaseUrl()); }
    void TearDown() override { Engine::BackendAddress::Set(""); }

    RawCaptureServer::Captured Send(const std::string& path, bool post = true) {
        CompletionProbe probe;
        const std::size_t before = server.Requests().size();
        if (post) {
            RestClient::SendPostRequest(path, std::string(R"({"playerId": 1, "note": ")") + SECRET + "\"}",
                                        probe.Callback());
        } else {
            RestClient::SendGetRequest(path, ZendrikSDK::Network::QueryParams{{"s", SECRET}}, probe.Callback());
        }
        EXPECT_TRUE(probe.Wait());
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), before + 1);
        return requests.empty() ? RawCaptureServer::Captured{} : requests.back();
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    RawCaptureServer server{ECHO_RESPONSE};
};

TEST_F(PlayerSecretHeaderTest, IsStoredSealedUnderItsOwnKey) {
    CorvanePlayerPrefs::PlayerSecret(SECRET);
    const std::string stored = Engine::PlayerPrefs::GetString("corvane_player_secret", "");
    EXPECT_TRUE(stored.starts_with("v1:")) << stored;
    EXPECT_EQ(stored.find(SECRET), std::string::npos);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), SECRET);
    // Not interchangeable with the login token's sealed value.
    Engine::PlayerPrefs::SetString("login_token", stored);
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");

    CorvanePlayerPrefs::PlayerSecret("");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "");
}

TEST_F(PlayerSecretHeaderTest, WithoutASecretNoAuthorizationIsSent) {
    const auto request = Send("/v3/games/players/name");
    EXPECT_FALSE(request.Header("Authorization"));
}

TEST_F(PlayerSecretHeaderTest, BearerOnEveryRequestButRegistrationAndLogIn) {
    CorvanePlayerPrefs::PlayerSecret(SECRET);
    struct Case {
        const char* path;
        bool post;
        bool authorized;
    };
    const Case cases[] = {
        {"/v3/games/players/name", true, true},
        {"/v4/eventlog/ad", true, true},
        {"/v3/games/leaderboards/3/scopes/0", false, true},
        {"/v3/games/players", true, false},
        {"/v4/games/services/login", true, false},
        {"/v4/games/services/logout", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = Send(c.path, c.post);
        if (c.authorized) {
            EXPECT_EQ(request.HeaderValues("Authorization"), std::vector<std::string>{std::string("Bearer ") + SECRET});
        } else {
            EXPECT_FALSE(request.Header("Authorization"));
        }
    }
    // Every log line of all of that: request address, body, answer.
    EXPECT_EQ(log.Count(SECRET), 0u);
    EXPECT_TRUE(log.Contains("str response: "));
    EXPECT_TRUE(log.Contains("<redacted>"));
}

TEST_F(PlayerSecretHeaderTest, UnauthenticatedPathsAreMatchedExactly) {
    EXPECT_TRUE(RestClient::IsUnauthenticatedPath("/v3/games/players"));
    EXPECT_TRUE(RestClient::IsUnauthenticatedPath("/v3/games/players?x=1"));
    EXPECT_TRUE(RestClient::IsUnauthenticatedPath("http://127.0.0.1:8080/v4/games/services/login"));
    EXPECT_FALSE(RestClient::IsUnauthenticatedPath("/v3/games/players/name"));
    EXPECT_FALSE(RestClient::IsUnauthenticatedPath("/v3/games/players/"));
    EXPECT_FALSE(RestClient::IsUnauthenticatedPath("http://host/v3/games/players/name"));
    EXPECT_FALSE(RestClient::IsUnauthenticatedPath("http://host"));
    EXPECT_FALSE(RestClient::IsUnauthenticatedPath(""));
}

TEST_F(PlayerSecretHeaderTest, NoFileInTheDataFolderHoldsItInTheClear) {
    CorvanePlayerPrefs::PlayerSecret(SECRET);
    Send("/v3/games/players/name");
    Engine::PlayerPrefs::Save();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.Folder())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content.find(SECRET), std::string::npos) << entry.path();
    }
}

// An answer mentioning a secret is parsed for redaction; one nested past any
// sensible depth is not walked (a recursive walk would overflow the stack).
TEST(PlayerSecretLogTest, DeeplyNestedAnswerIsNotWalked) {
    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    const std::string body = R"({"secret":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
    RawCaptureServer deep("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
    Engine::BackendAddress::Set(deep.BaseUrl());
    CompletionProbe probe;
    RestClient::SendGetRequest("/deep", std::nullopt, probe.Callback());
    ASSERT_TRUE(probe.Wait());
    Engine::BackendAddress::Set("");
    EXPECT_EQ(probe.Code(), 200);
    EXPECT_EQ(probe.Data().size(), body.size());
    EXPECT_TRUE(log.Contains("str response: <" + std::to_string(body.size()) + " bytes, not shown>"));
}

}  // namespace
