// Account binding and log-out against a scripted backend.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/AuthInfoBody.h"
#include "services/social/BindAccountHelper.h"
#include "services/social/FacebookHelper.h"
#include "services/social/FetchLeaderboardTask.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/services/social/OutcomeProbe.h"
#include "tests/services/social/ScriptedBackend.h"
#include "tests/support/RawCaptureServer.h"
#include "tests/support/SdkSandbox.h"
#include "tests/support/UnusedPort.h"

using namespace ZendrikSDK::SocialPlatforms;
using ZendrikSDK::CorvanePlayerPrefs;

namespace {

constexpr const char* LOGIN = "/v4/games/services/login";
constexpr const char* LOGOUT = "/v4/games/services/logout";
constexpr const char* FB_LOGOUT = "/v3/games/facebook/logout";

// Builds a complete log-in answer. The extra text is placed just before the closing brace, so it
// must begin with a comma, as in `, "secret": "x"`.
std::string LoginAnswer(int playerId, const std::string& extra = "") {
    return R"({"playerId": )" + std::to_string(playerId) +
           R"(, "deviceId": "dev-b", "avatarUrl": "https://pic/1.png", "name": "Bound Name", "loginToken": "tok-1")" +
           extra + "}";
}

// Replies arrive while the main thread is pumped, so each test starts a request and then waits
// through a probe. The helpers are singletons that outlive a test; the stored player and the
// scripted replies belong to the fixture.
class BindAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives each test a known starting player. Answers use other values, such as dev-b and
        // Bound Name, so a test can tell a stored record from an untouched one.
        CorvanePlayerPrefs::PlayerId(42);
        CorvanePlayerPrefs::DeviceId("dev-a");
        CorvanePlayerPrefs::PlayerName("Old Name");
    }

    /// Binds with a ready body; (failures, successes, needReloadData).
    OutcomeProbe<bool> Bind(const std::string& body = "{}") {
        OutcomeProbe<bool> probe;
        BindAccountHelper::Instance().RequestBindAccount(body, probe.Failed(), probe.Succeeded());
        // A non-fatal check, because gtest's fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_TRUE(probe.Wait());
        EXPECT_FALSE(probe->offMainThread);
        return probe;
    }

    SdkTest::SdkSandbox sandbox;
    ScriptedBackend backend;
};

TEST_F(BindAccountTest, BindingTheSamePlayerStoresTheRecordAndNeedsNoReload) {
    backend.SetReply(LOGIN, 200, LoginAnswer(42));
    const auto probe = Bind(R"({"authSource":"google"})");
    ASSERT_EQ(probe->successes, 1);
    EXPECT_EQ(probe->failures, 0);
    // The value tells whether game data must be reloaded. Player 42 was stored and the answer also
    // says 42, so it is false.
    EXPECT_FALSE(*probe->value);
    EXPECT_EQ(backend.Last().target, LOGIN);
    // A body handed over as text is sent as it is, without being rebuilt.
    EXPECT_EQ(backend.Last().body, R"({"authSource":"google"})");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
    EXPECT_EQ(CorvanePlayerPrefs::DeviceId(), "dev-b");
    EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), "https://pic/1.png");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), "Bound Name");
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "tok-1");
    // The body names google and the mark is still set, so it records a completed binding and not
    // the provider in particular.
    EXPECT_TRUE(CorvanePlayerPrefs::FacebookLoggedIn());
}

TEST_F(BindAccountTest, BindingAnotherPlayerNeedsReloadAndTakesItsSecretSealed) {
    // An earlier secret is stored first, so the test shows it being replaced and not merely filled
    // in.
    CorvanePlayerPrefs::PlayerSecret("secret-of-42");
    backend.SetReply(LOGIN, 200, LoginAnswer(77, R"(, "secret": "secret-of-77")"));
    const auto probe = Bind();
    ASSERT_EQ(probe->successes, 1);
    EXPECT_TRUE(*probe->value);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 77);
    // Read past the wrapper as well, to show that the new id has reached the settings.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(CorvanePlayerPrefs::PLAYER_ID_KEY, -1), 77);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "secret-of-77");
    const std::string stored = Engine::PlayerPrefs::GetString(CorvanePlayerPrefs::PLAYER_SECRET_KEY, "");
    EXPECT_EQ(stored.find("secret-of-77"), std::string::npos);
    // An empty string would also pass the search above, so this rules out a secret that was never
    // stored.
    EXPECT_FALSE(stored.empty());

    // The log-in itself carries no bearer; the next request proves player 77.
    EXPECT_FALSE(backend.Last().authorization.has_value());
    OutcomeProbe<bool> loggedOut;
    // The callback holds a copy of the probe, and the wait below on the original still sees the
    // call, so copies share one outcome.
    BindAccountHelper::Instance().Logout([s = loggedOut](bool ok) { s.Succeeded()(ok); });
    ASSERT_TRUE(loggedOut.Wait());
    // The secret stored by the binding is used at once, without a restart, and the one from player
    // 42 is gone.
    EXPECT_EQ(backend.Last().authorization, "Bearer secret-of-77");
}

TEST_F(BindAccountTest, AnAnswerWithoutSecretKeepsTheStoredOne) {
    CorvanePlayerPrefs::PlayerSecret("secret-of-42");
    backend.SetReply(LOGIN, 200, LoginAnswer(42));
    ASSERT_EQ(Bind()->successes, 1);
    // The secret is an optional part of the answer. Leaving it out is no request to clear it.
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "secret-of-42");
}

TEST_F(BindAccountTest, AuthInfoBodyIsCompactInOrderWithNullTextsEmpty) {
    AuthInfoBody body;
    body.authSource = "facebook";
    body.authId = "fb-1";
    // Set to null here, while advertisingId is left alone. Both appear in the JSON as "", neither
    // as null nor left out.
    body.authToken = std::nullopt;
    body.name = "N \"quoted\"";
    body.playerId = 42;
    body.deviceId = "dev-a";
    // Comparing the whole text fixes the field order and the lack of spaces, and shows that quotes
    // inside a name are escaped.
    EXPECT_EQ(body.ToJson(), R"({"authSource":"facebook","authId":"fb-1","authToken":"","name":"N \"quoted\"",)"
                             R"("playerId":42,"deviceId":"dev-a","advertisingId":""})");

    backend.SetReply(LOGIN, 200, LoginAnswer(42));
    OutcomeProbe<bool> probe;
    BindAccountHelper::Instance().RequestBindAccount(body, probe.Failed(), probe.Succeeded());
    ASSERT_TRUE(probe.Wait());
    // The overload that takes the struct sends exactly what ToJson gives.
    EXPECT_EQ(backend.Last().body, body.ToJson());
}

TEST_F(BindAccountTest, ProviderSourcesAndStoredFacts) {
    EXPECT_STREQ(AuthInfoBody::AuthSourceOf(AuthPlatform::google), "google");
    EXPECT_STREQ(AuthInfoBody::AuthSourceOf(AuthPlatform::facebook), "facebook");
    EXPECT_STREQ(AuthInfoBody::AuthSourceOf(AuthPlatform::apple), "apple");
    CorvanePlayerPrefs::AdvertisingId("ad-9");
    // Player id, device id and advertising id come from the stored settings. The name does not: a
    // null name is sent as "" although "Old Name" is stored.
    const auto body = AuthInfoBody::ForStoredPlayer(AuthPlatform::apple, "a-1", "t", std::nullopt);
    EXPECT_EQ(body.ToJson(), R"({"authSource":"apple","authId":"a-1","authToken":"t","name":"","playerId":42,)"
                             R"("deviceId":"dev-a","advertisingId":"ad-9"})");
}

// A failed binding changes nothing stored and fails exactly once.
TEST_F(BindAccountTest, FailedOrUnreadableBindingsStoreNothing) {
    CorvanePlayerPrefs::LoginToken("tok-0");
    struct Case {
        const char* name;
        int status;
        std::string body;
        // Tells the two kinds of failure apart: a status other than 200 gives an empty message,
        // while a 200 with an unusable body gives a reason.
        bool emptyMessage;
    };
    // The second row carries a valid record, so it shows that the status decides before the body
    // is used. Player ids must be non-negative numbers, and "77" as text is not converted. One
    // field of the wrong type rejects the record as a whole: in the row with token 5, the valid
    // player id 77 is not stored either. The last two rows hold 100000 nested arrays and 10 MiB of
    // spaces before a stray x, both of which must end as ordinary failures.
    const Case cases[] = {
        {"404", 404, "", true},
        {"500 with a record", 500, LoginAnswer(77), true},
        {"200 empty", 200, "", false},
        {"200 not JSON", 200, "<html/>", false},
        {"200 array", 200, "[]", false},
        {"200 without player id", 200, R"({"deviceId": "d", "loginToken": "t"})", false},
        {"200 player id as text", 200, R"({"playerId": "77", "deviceId": "d", "loginToken": "t"})", false},
        {"200 negative player id", 200, R"({"playerId": -1, "deviceId": "d", "loginToken": "t"})", false},
        {"200 token as number", 200, R"({"playerId": 77, "deviceId": "d", "loginToken": 5})", false},
        {"200 secret as object", 200, LoginAnswer(77, R"(, "secret": {})"), false},
        {"200 nested deep", 200, std::string(100000, '[') + std::string(100000, ']'), false},
        {"200 huge", 200, std::string(10 * 1024 * 1024, ' ') + "x", false},
    };
    // The cases share one fixture without restoring anything in between. This works because each
    // failure has to leave the stored values as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.SetReply(LOGIN, c.status, c.body);
        const auto probe = Bind();
        EXPECT_EQ(probe->failures, 1);
        EXPECT_EQ(probe->successes, 0);
        EXPECT_EQ(probe->message.empty(), c.emptyMessage) << probe->message;
        EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
        EXPECT_EQ(CorvanePlayerPrefs::DeviceId(), "dev-a");
        EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), "Old Name");
        EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "tok-0");
        EXPECT_FALSE(CorvanePlayerPrefs::FacebookLoggedIn());
    }
}

// A 200 status line whose body is cut off (the connection closes early) is
// no success, even when the part that came reads as a complete record.
TEST_F(BindAccountTest, A200WithACutTransferIsAFailure) {
    const std::string record = LoginAnswer(77);
    // Promises 50 bytes more than it sends and then closes. The JSON that arrives is complete, so
    // only the length shows that the transfer was cut.
    RawCaptureServer cut("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(record.size() + 50) + "\r\nConnection: close\r\n\r\n" + record);
    // Sends the requests that follow to this server instead of the scripted backend.
    Engine::BackendAddress::Set(cut.BaseUrl());
    const auto probe = Bind();
    EXPECT_EQ(probe->failures, 1);
    EXPECT_FALSE(probe->message.empty());
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
    EXPECT_FALSE(CorvanePlayerPrefs::FacebookLoggedIn());

    OutcomeProbe<LeaderboardResponse> fetched;
    // The task is a temporary and is gone at the end of this statement, yet its request still
    // finishes and calls back. It meets the same cut answer, which shows that the length rule
    // covers more than bindings.
    FetchLeaderboardTask(7, fetched.Failed(), fetched.Succeeded())
        .Fetch("lifetime", std::nullopt, LeaderboardType::Basic, std::nullopt, 50, 3);
    ASSERT_TRUE(fetched.Wait());
    EXPECT_EQ(fetched->failures, 1);
    EXPECT_EQ(fetched->successes, 0);
}

TEST_F(BindAccountTest, RefusedConnectionFailsOnceWithTheTransportMessage) {
    // Nothing listens on this port, so the connection is refused and there is no HTTP status at
    // all.
    Engine::BackendAddress::Set("http://127.0.0.1:" + std::to_string(SdkTest::UnusedPort()));
    const auto probe = Bind();
    EXPECT_EQ(probe->failures, 1);
    EXPECT_FALSE(probe->message.empty());
    OutcomeProbe<bool> loggedOut;
    BindAccountHelper::Instance().Logout(loggedOut.Succeeded());
    ASSERT_TRUE(loggedOut.Wait());
    EXPECT_EQ(loggedOut->successes, 1);
    // Log-out has a single callback. A failed request is reported through it as false, so the
    // probe counts it as one "success" with a false value.
    EXPECT_FALSE(*loggedOut->value);
}

// Only the latest binding is answered; the replaced one neither stores nor calls back.
TEST_F(BindAccountTest, ANewBindingReplacesThePendingOne) {
    backend.SetReply(LOGIN, 200, LoginAnswer(77));
    OutcomeProbe<bool> first;
    OutcomeProbe<bool> second;
    BindAccountHelper::Instance().RequestBindAccount("{}", first.Failed(), first.Succeeded());
    // Started without pumping in between, so the first binding can't have been answered yet.
    BindAccountHelper::Instance().RequestBindAccount("{}", second.Failed(), second.Succeeded());
    ASSERT_TRUE(second.Wait());
    // Both requests still reach the backend: replacing a binding drops its handling here, not its
    // sending.
    CompletionProbe::PumpUntil([&] { return backend.Requests().size() == 2; });
    // Gives a late callback from the first request time to show up before its absence is checked.
    CompletionProbe::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(first.Calls(), 0);
    EXPECT_EQ(second->successes, 1);
    EXPECT_TRUE(*second->value);
}

TEST_F(BindAccountTest, LogoutClearsTheBoundMarksOnlyOn200) {
    CorvanePlayerPrefs::LoginToken("tok-1");
    // The failing round comes first and the marks are set again in each round, so the second can't
    // pass on what the first left behind.
    for (const int status : {500, 200}) {
        SCOPED_TRACE(status);
        CorvanePlayerPrefs::FacebookLoggedIn(true);
        CorvanePlayerPrefs::AvatarUrl("https://pic/1.png");
        backend.SetReply(LOGOUT, status, "");
        OutcomeProbe<bool> probe;
        BindAccountHelper::Instance().Logout(probe.Succeeded());
        ASSERT_TRUE(probe.Wait());
        EXPECT_EQ(probe->successes, 1);
        EXPECT_EQ(*probe->value, status == 200);
        EXPECT_EQ(CorvanePlayerPrefs::FacebookLoggedIn(), status != 200);
        // A failed log-out leaves the avatar and the bound mark in place; a 200 clears both.
        EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), status == 200 ? "" : "https://pic/1.png");
        EXPECT_EQ(backend.Last().target, LOGOUT);
        EXPECT_EQ(backend.Last().body, R"({"playerId":42,"deviceId":"dev-a","loginToken":"tok-1"})");
        // The identity the binding gave stays.
        EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
        EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "tok-1");
    }
    // No callback given: still sent, nothing to call.
    BindAccountHelper::Instance().Logout(nullptr);
    // Two requests came from the loop, so the third is this one.
    CompletionProbe::PumpUntil([&] { return backend.Requests().size() == 3; });
    // Keeps pumping so that the completion, which has no callback to run, is handled inside this
    // test.
    CompletionProbe::PumpFor(std::chrono::milliseconds(50));
}

TEST_F(BindAccountTest, FacebookLogoutPostsPlayerAndDevice) {
    for (const int status : {500, 200}) {
        SCOPED_TRACE(status);
        CorvanePlayerPrefs::FacebookLoggedIn(true);
        CorvanePlayerPrefs::AvatarUrl("https://pic/1.png");
        backend.SetReply(FB_LOGOUT, status, "");
        OutcomeProbe<bool> probe;
        FacebookHelper::Instance().Logout(probe.Succeeded());
        ASSERT_TRUE(probe.Wait());
        EXPECT_EQ(*probe->value, status == 200);
        EXPECT_EQ(CorvanePlayerPrefs::FacebookLoggedIn(), status != 200);
        EXPECT_EQ(backend.Last().target, FB_LOGOUT);
        // Unlike the general log-out, this body carries no login token.
        EXPECT_EQ(backend.Last().body, R"({"playerId":42,"deviceId":"dev-a"})");
    }
}

TEST_F(BindAccountTest, AddedHandlersRunInOrderOnceAndRemoveDropsThem) {
    backend.SetReply(LOGIN, 200, LoginAnswer(77));
    std::vector<std::string> calls;
    auto& helper = BindAccountHelper::Instance();
    // A null failure handler is accepted, and handlers can be added afterwards while the request
    // is pending.
    helper.RequestBindAccount("{}", nullptr, [&](bool reload) { calls.push_back(reload ? "first:reload" : "first"); });
    helper.AddOnLoginSuccess([&](bool) { calls.push_back("second"); });
    helper.AddOnLoginFailed([&](std::string) { calls.push_back("failed"); });
    // Waits for the first call only; the short pump after it lets the remaining handlers run and
    // would reveal a repeated one.
    ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return !calls.empty(); }));
    CompletionProbe::PumpFor(std::chrono::milliseconds(50));
    // The answer names 77 while 42 was stored, hence the reload. The failure handler added above
    // is not called on success.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:reload", "second"}));

    calls.clear();
    helper.RequestBindAccount(
        "{}", [&](std::string) { calls.push_back("failed"); }, [&](bool) { calls.push_back("x"); });
    // These take no argument and drop the handlers of their kind, including the ones passed with
    // the request itself. The request is not cancelled, as the count of two below shows.
    helper.RemoveOnLoginSuccess();
    helper.RemoveOnLoginFailed();
    ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return backend.Requests().size() == 2; }));
    CompletionProbe::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(calls.empty());
}

TEST_F(BindAccountTest, FacebookLoginSendsNothingAndNeverCallsBack) {
    OutcomeProbe<bool> probe;
    FacebookHelper::Instance().Login(probe.Failed(), probe.Succeeded());
    CompletionProbe::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(probe.Calls(), 0);
    EXPECT_TRUE(backend.Requests().empty());
    // The handler is kept although nothing has called it.
    EXPECT_TRUE(FacebookHelper::Instance().onLoginSuccess != nullptr);
    // Two calls give the same address, so callers share one helper and its pending handlers.
    EXPECT_EQ(&FacebookHelper::Instance(), &FacebookHelper::Instance());
    EXPECT_EQ(&BindAccountHelper::Instance(), &BindAccountHelper::Instance());
}

}  // namespace
