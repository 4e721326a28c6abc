/*
 * Checks over HTTP how a provider account gets tied to a player and how login tokens are spent at
 * log-out. A login posts a device's player id, an account and its token; the id, secret and login
 * token in the answer feed the requests that follow, so the order of calls within a test matters.
 * Further tests cover refusals: unverified accounts, a server without a verifier, and a fake
 * verifier off loopback.
 */
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using BindingTest = ServerTest;

// Account and token are separate arguments so that a test can make them disagree. Logins that
// verify here send "fake-token:" followed by the same account.
std::string LoginBody(const TestPlayer& device, const std::string& account, const std::string& token) {
    // Compact, with exactly the SDK's members.
    return nlohmann::json{{"authSource", "google"}, {"authId", account},     {"authToken", token},
                          {"name", "Gina"},         {"playerId", device.id}, {"deviceId", device.deviceId},
                          {"advertisingId", ""}}
        .dump();
}

TEST_F(BindingTest, FirstLogInBindsTheDevicesPlayerAndASecondDeviceGetsThatPlayer) {
    auto first = Register("\"Ann\"");
    auto answer = Post("/v4/games/services/login", LoginBody(first, "acc-1", "fake-token:acc-1"));
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto bound = nlohmann::json::parse(answer.body);
    EXPECT_EQ(bound["playerId"], first.id);  // same id: needReloadData false on the device
    EXPECT_EQ(bound["deviceId"], first.deviceId);
    // The login body said "Gina", but the registered player keeps its name.
    EXPECT_EQ(bound["name"], "Ann");
    EXPECT_EQ(bound["avatarUrl"], "https://avatars.invalid/google/acc-1");
    EXPECT_FALSE(bound["loginToken"].get<std::string>().empty());
    EXPECT_EQ(bound["secret"].get<std::string>().size(), 64u);

    // Another device registers (id 77 in the SDK's example) and logs in with the same account.
    auto second = Register();
    // The body carries the second device's own player id, yet the account is bound already, so the
    // answer names the first player.
    auto again = Post("/v4/games/services/login", LoginBody(second, "acc-1", "fake-token:acc-1"));
    ASSERT_EQ(again.status, 200) << again.body;
    auto moved = nlohmann::json::parse(again.body);
    EXPECT_EQ(moved["playerId"], first.id);  // the id changes on that device
    std::string newSecret = moved["secret"];
    // The new secret acts for the bound player; the first device's secret still works too.
    TestPlayer asBound{first.id, first.deviceId, "Ann", newSecret};
    EXPECT_EQ(AddScore(asBound, 9).status, 200);
    EXPECT_EQ(AddScore(first, 10).status, 200);
    // Log-out checks the login token.
    std::string token = moved["loginToken"];
    auto logoutBody = [&](const std::string& t) {
        return nlohmann::json{{"playerId", first.id}, {"deviceId", first.deviceId}, {"loginToken", t}}.dump();
    };
    // The refused attempts come first and must leave the token usable, since the third call still
    // succeeds with it. A wrong token gives 403; a right one without a secret gives 401.
    EXPECT_EQ(Post("/v4/games/services/logout", logoutBody("wrong"), newSecret).status, 403);
    EXPECT_EQ(Post("/v4/games/services/logout", logoutBody(token), "").status, 401);
    EXPECT_EQ(Post("/v4/games/services/logout", logoutBody(token), newSecret).status, 200);
    EXPECT_EQ(Post("/v4/games/services/logout", logoutBody(token), newSecret).status, 403);  // used up
    auto social = nlohmann::json{{"playerId", first.id}, {"deviceId", first.deviceId}}.dump();
    // Needs no login token, and the secret still acts after the token was spent.
    EXPECT_EQ(Post("/v3/games/facebook/logout", social, newSecret).status, 200);
}

TEST_F(BindingTest, EachDeviceLogsOutWithItsOwnTokenAfterAnotherDeviceLoggedIn) {
    auto phone = Register();
    auto tablet = Register();
    auto first =
        nlohmann::json::parse(Post("/v4/games/services/login", LoginBody(phone, "acc-9", "fake-token:acc-9")).body);
    auto second =
        nlohmann::json::parse(Post("/v4/games/services/login", LoginBody(tablet, "acc-9", "fake-token:acc-9")).body);
    ASSERT_EQ(first["playerId"], second["playerId"]);
    auto logout = [&](const nlohmann::json& login) {
        auto body =
            nlohmann::json{
                {"playerId", login["playerId"]}, {"deviceId", login["deviceId"]}, {"loginToken", login["loginToken"]}}
                .dump();
        return Post("/v4/games/services/logout", body, login["secret"].get<std::string>()).status;
    };
    EXPECT_EQ(logout(first), 200) << "the phone's token still counts after the tablet logged in";
    EXPECT_EQ(logout(second), 200);
    EXPECT_EQ(logout(first), 403);  // each token once
}

TEST_F(BindingTest, UnverifiedAccountsAreRefused) {
    auto device = Register();
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // An empty account is a malformed request, 400, and not a failed check, 403, even though its
    // token has the matching form.
    const Case cases[] = {
        {"wrong token", LoginBody(device, "acc-2", "fake-token:acc-3"), 403},
        {"empty token", LoginBody(device, "acc-2", ""), 403},
        {"no account", LoginBody(device, "", "fake-token:"), 400},
        {"malformed", "{\"authSource\": ", 400},
    };
    for (const auto& c : cases) {
        auto answer = Post("/v4/games/services/login", c.body);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_TRUE(IsJsonError(answer)) << c.what;
    }
    // A device id that is not the player's does not bind that player.
    TestPlayer impostor = device;
    impostor.deviceId = "0123";
    auto answer = Post("/v4/games/services/login", LoginBody(impostor, "acc-4", "fake-token:acc-4"));
    // This login is accepted, so the status alone proves nothing; the different player id does.
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(nlohmann::json::parse(answer.body)["playerId"], device.id);
}

TEST_F(BindingTest, WithoutAVerifierNoProviderIsTrusted) {
    auto options = DefaultOptions();
    options.fakeVerifier = false;
    StartServer(options);
    auto device = Register();
    auto answer = Post("/v4/games/services/login", LoginBody(device, "acc-1", "fake-token:acc-1"));
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(IsJsonError(answer));
    // Tells this 403 from the one a wrong token gets; the same account and token log in fine in
    // the first test.
    EXPECT_NE(server->Log().find("no verifier"), std::string::npos);
}

// A plain TEST, as no running server is wanted. Start could fail for other reasons, so the log
// must name this one.
TEST(BindingStartTest, FakeVerifierIsRefusedOffLoopback) {
    GameServerProcess::Options options;
    options.fakeVerifier = true;
    options.extraArgs = {"--listen", "0.0.0.0"};
    GameServerProcess server(options);
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.Log().find("loopback"), std::string::npos);
}

}  // namespace
}  // namespace ServerTests
