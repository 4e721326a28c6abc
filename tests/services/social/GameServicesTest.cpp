// Registration against a real HTTP server on 127.0.0.1: what is sent, what is
// kept, and what a failed or odd answer leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "platform/analytics/AnalyticsService.h"
#include "services/AnalyticsCalls.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/GameServices.h"
#include "services/social/RenamePlayerTask.h"
#include "services/social/ReportPlayerTask.h"
#include "tests/support/FakeGameBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono_literals;
using ZendrikSDK::AnalyticsCalls;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::DateTime;
using ZendrikSDK::SocialPlatforms::GameServices;
using ZendrikSDK::SocialPlatforms::RenamePlayerTask;

constexpr const char* REGISTER = "/v3/games/players";
constexpr const char* RENAME = "/v3/games/players/name";
// Tests search the log, the settings and the files for this text, so it must be one that would not
// turn up there by chance.
constexpr const char* PLAYER_SECRET = "k9-Secret-For-Player-42";

class GameServicesTest : public ::testing::Test {
protected:
    // The server member exists by now, so its address can be set before the component is made.
    // With no advertising identifier simulated, a registration carries null for it unless a test
    // sets one.
    GameServicesTest() {
        Engine::BackendAddress::Set(backend.BaseUrl());
        GameServices::ResetForTests();
        AnalyticsCalls::Reset();
        Engine::Application::SimulateAdvertisingIdentifier(std::nullopt);
        services = Engine::AddComponentTo<GameServices>(*Engine::World::Current().CreateObject("GameServices"));
        world.Step();
    }
    // The address, the identifier and the services' state are process-wide and would otherwise
    // reach the next test.
    ~GameServicesTest() override {
        Engine::BackendAddress::Set("");
        GameServices::ResetForTests();
        AnalyticsCalls::Reset();
        Engine::Application::SimulateAdvertisingIdentifier(std::nullopt);
    }

    // Steps the world (which drains the dispatcher) until `done` or 10 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Gives an unwanted request or callback time to show up; with nothing to wait for, the time
    // has to be fixed.
    void StepFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
    }
    // One Initialize that registers, run until registration has ended.
    void InitializeAndWait() {
        // Earlier registrations must not satisfy the wait, hence the count beforehand. A request
        // has to go out for it to end, so on an install that is already registered this would run
        // into the 10 s limit.
        const std::size_t before = backend.Count(REGISTER);
        services->Initialize();
        ASSERT_TRUE(StepUntil([&] { return backend.Count(REGISTER) > before && !services->IsInitializing(); }));
    }
    // Searches from the newest request back and passes over other paths. ordered_json keeps the
    // members in the order they were sent, where plain json would sort them by name; the
    // first-start test compares that order. The result is null when nothing was registered.
    nlohmann::ordered_json LastRegistrationBody() const {
        const auto requests = backend.Requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->path == REGISTER) return nlohmann::ordered_json::parse(it->body);
        }
        return {};
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    SdkTest::FakeGameBackend backend;
    // Declared last of the objects with a lifetime of their own, so the world goes before the
    // server, the log capture and the sandbox.
    Engine::World world;
    GameServices* services = nullptr;
};

TEST_F(GameServicesTest, FirstStartRegistersTheDeviceAndKeepsTheAnswer) {
    // The member "extra" is one the client does not know; it must not disturb the reading of the
    // others.
    backend.SetRegistrationReply(
        {200, std::string(R"({"playerId": 42, "deviceId": "dev-42", "name": "Player 42", "secret": ")") +
                  PLAYER_SECRET + R"(", "extra": [1, 2]})"});
    const DateTime before = DateTime::Now();
    InitializeAndWait();

    const auto body = LastRegistrationBody();
    std::vector<std::string> members;
    for (const auto& [key, value] : body.items()) members.push_back(key);
    // Fixes both the set and the order of the members, so one added to the body has to be added
    // here too.
    EXPECT_EQ(members, (std::vector<std::string>{"advertisingId", "name", "dModel", "dName", "dIdentifier", "dOs",
                                                 "dCpuCount", "dMemory", "dLanguage"}));
    EXPECT_TRUE(body["advertisingId"].is_null());
    EXPECT_TRUE(body["name"].is_null());
    // The processor count and the memory travel as numbers, not as text.
    EXPECT_TRUE(body["dCpuCount"].is_number_integer());
    EXPECT_GT(body["dCpuCount"].get<int>(), 0);
    EXPECT_TRUE(body["dMemory"].is_number_integer());
    EXPECT_FALSE(body["dIdentifier"].get<std::string>().empty());
    EXPECT_FALSE(body["dLanguage"].get<std::string>().empty());
    // Indented, one member per line.
    EXPECT_NE(backend.Requests().back().body.find("{\n  \"advertisingId\": null,\n  \"name\": null,"),
              std::string::npos);
    EXPECT_FALSE(backend.Requests().back().authorization);

    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
    // Read past CorvanePlayerPrefs, which caches the id, to show that it reached the settings.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("corvane_player_id", -1), 42);
    EXPECT_EQ(CorvanePlayerPrefs::DeviceId(), "dev-42");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), std::optional<std::string>("Player 42"));
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), PLAYER_SECRET);
    // The stored time may be somewhat coarser than the clock reading, so a little slack is
    // allowed.
    EXPECT_GE(CorvanePlayerPrefs::FirstOpen().Ticks(), before.Ticks() - 10'000'000);
    EXPECT_TRUE(GameServices::IsInitialized());
    EXPECT_FALSE(services->IsInitializing());
    EXPECT_TRUE(AnalyticsCalls::ServerLogOn());

    // The user id reaches analytics once it is ready.
    AnalyticsCalls::AnalyticsReady(true);
    EXPECT_EQ(Platform::AnalyticsService::UserId(), "42");
}

TEST_F(GameServicesTest, SecondStartSendsNothingAndSwitchesTheLogOnAtOnce) {
    // A stored id is what marks an install as registered.
    CorvanePlayerPrefs::PlayerId(7);
    services->Initialize();
    // These three checks come before the world is stepped, so no answer from the server can have
    // played a part.
    EXPECT_TRUE(GameServices::IsInitialized());
    EXPECT_TRUE(AnalyticsCalls::ServerLogOn());
    EXPECT_FALSE(services->IsInitializing());
    StepFor(200ms);
    EXPECT_TRUE(backend.Requests().empty());
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 7);
}

// Every answer that is not a usable registration keeps the install
// unregistered, and the next Initialize tries again.
TEST_F(GameServicesTest, FailedRegistrationKeepsMinusOneAndALaterInitializeRetries) {
    // 500 and 404 fail by status; the others arrive as 200 with a body that is not an object
    // holding an integer playerId in range. 9999999999 is above 2147483647, the largest 32-bit
    // value, and must be turned down, not cut to some other id.
    const SdkTest::FakeGameBackend::Reply failures[] = {
        {500, R"({"error": "down"})"},
        {404, ""},
        {200, R"({"playerId": 4)"},            // truncated
        {200, "<html>busy</html>"},            // not JSON
        {200, "[42]"},                         // not an object
        {200, R"({"deviceId": "d"})"},         // no id
        {200, R"({"playerId": "42"})"},        // id as text
        {200, R"({"playerId": 9999999999})"},  // out of range
        {200, ""},
    };
    // The same component is used throughout, so each row is also a retry after the one before. A
    // failure that left it stuck would make the next wait time out.
    for (const auto& failure : failures) {
        SCOPED_TRACE(std::to_string(failure.status) + " " + failure.body);
        backend.SetRegistrationReply(failure);
        InitializeAndWait();
        // The id is looked up through the class and directly in the settings, so a bad value left
        // in either place is found.
        EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), -1);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("corvane_player_id", -1), -1);
        EXPECT_FALSE(GameServices::IsInitialized());
        EXPECT_FALSE(AnalyticsCalls::ServerLogOn());
        EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "");
    }
    backend.SetRegistrationReply({200, R"({"playerId": 5, "deviceId": "d5", "name": "Five"})"});
    InitializeAndWait();
    // Nine failures and one success make ten requests: each Initialize sends one, and a failure
    // does not repeat itself.
    EXPECT_EQ(backend.Count(REGISTER), std::size(failures) + 1);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 5);
    EXPECT_TRUE(GameServices::IsInitialized());
    // An answer without a secret (an older server) leaves requests unauthenticated.
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "");
}

TEST_F(GameServicesTest, ASecondInitializeWhileRegisteringSendsNothingMore) {
    // The three calls run with no step in between, so the first registration is still under way
    // when the others come.
    services->Initialize();
    services->Initialize();
    services->ReportNewPlayer();
    ASSERT_TRUE(StepUntil([&] { return GameServices::IsInitialized(); }));
    // A surplus request might arrive after the first answer, so the count waits a little longer.
    StepFor(100ms);
    EXPECT_EQ(backend.Count(REGISTER), 1u);
}

TEST_F(GameServicesTest, AnUnreachableBackendIsAFailure) {
    // Nothing is expected to listen on port 1, so the connection itself fails and there is no HTTP
    // status. The fixture's server records nothing in this case, which is why the wait looks at
    // IsInitializing and not at a request count.
    Engine::BackendAddress::Set("http://127.0.0.1:1");
    services->Initialize();
    ASSERT_TRUE(StepUntil([&] { return !services->IsInitializing(); }));
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), -1);
    EXPECT_FALSE(GameServices::IsInitialized());
}

TEST_F(GameServicesTest, ASimulatedAdvertisingIdIsSentAndStored) {
    // Replaces the missing identifier the constructor set up, and has to come before Initialize
    // builds the request.
    Engine::Application::SimulateAdvertisingIdentifier("ad-0f3c");
    InitializeAndWait();
    EXPECT_EQ(LastRegistrationBody()["advertisingId"], "ad-0f3c");
    EXPECT_EQ(CorvanePlayerPrefs::AdvertisingId(), std::optional<std::string>("ad-0f3c"));
    EXPECT_TRUE(log.Contains("advertising id = ad-0f3c"));
}

TEST_F(GameServicesTest, AnAnswerArrivingAfterTheComponentIsGoneIsStillKept) {
    services->Initialize();
    // The world has not been stepped since Initialize, so the answer has not been handled yet.
    // From here on `services` must not be used, and the wait below goes through the static
    // IsInitialized.
    Engine::World::Current().Destroy(services->gameObject);
    world.Step();
    ASSERT_TRUE(StepUntil([] { return GameServices::IsInitialized(); }));
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
}

TEST_F(GameServicesTest, RenameSendsTheIdAndNameAndCallsOneCallback) {
    // The rename sends the stored id, so there has to be one.
    CorvanePlayerPrefs::PlayerId(42);
    struct Case {
        SdkTest::FakeGameBackend::Reply reply;
        bool succeeds;
    };
    // The range-for keeps the list alive for the whole loop, so the reference stays valid in the
    // body.
    for (const Case& c : {Case{{200, "{}"}, true}, Case{{500, "no"}, false}, Case{{403, ""}, false}}) {
        SCOPED_TRACE(c.reply.status);
        backend.SetRenameReply(c.reply);
        int successes = 0, failures = 0;
        // Starts as something other than "", so an empty message later shows that the callback
        // delivered it.
        std::string failureMessage = "<none>";
        RenamePlayerTask task(
            [&](std::string message) {
                ++failures;
                failureMessage = message;
            },
            [&] { ++successes; });
        task.Rename("New Name");
        ASSERT_TRUE(StepUntil([&] { return successes + failures > 0; }));
        // The wait above ends with the first callback; this time would let a second one, or the
        // opposite one, show up.
        StepFor(50ms);
        EXPECT_EQ(successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(failures, c.succeeds ? 0 : 1);
        if (!c.succeeds) {
            EXPECT_EQ(failureMessage, "");  // an HTTP answer has no transport message
        }
        const auto body = nlohmann::ordered_json::parse(backend.Requests().back().body);
        EXPECT_EQ(body, nlohmann::ordered_json::parse(R"({"playerId": 42, "name": "New Name"})"));
    }
    EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), std::nullopt);  // the task does not store it
}

// Added handlers run behind the constructor's, in order; Remove drops them all.
TEST_F(GameServicesTest, AddedHandlersChainBehindTheFirstOnes) {
    CorvanePlayerPrefs::PlayerId(42);
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        backend.SetRenameReply({status, "{}"});
        backend.SetRegistrationReply({status, R"({"playerId": 7, "deviceId": "d", "name": "n"})"});
        // Each handler appends its mark, so the text records both which handlers ran and in what
        // order.
        std::string calls, reports;
        RenamePlayerTask rename([&](std::string) { calls += "f1 "; }, [&] { calls += "s1 "; });
        rename.AddOnRenamePlayerFailed([&](std::string) { calls += "f2 "; });
        rename.AddOnRenamePlayerSuccess([&] { calls += "s2 "; });
        rename.AddOnRenamePlayerSuccess([&] { calls += "s3 "; });
        rename.Rename("Name");
        // Report is called directly here, so a registration goes out although an id is stored.
        ZendrikSDK::SocialPlatforms::ReportPlayerTask report(
            [&](bool ok, int, std::optional<std::string>, std::optional<std::string>) {
                reports += ok ? "r1 " : "x1 ";
            });
        report.AddOnReportPlayerFinished([&](bool ok, int, std::optional<std::string>, std::optional<std::string>) {
            reports += ok ? "r2 " : "x2 ";
        });
        report.Report(std::nullopt);
        // Ends when each task has called at least one handler; the pause after it leaves room for
        // the rest.
        ASSERT_TRUE(StepUntil([&] { return !calls.empty() && !reports.empty(); }));
        StepFor(50ms);
        EXPECT_EQ(calls, status == 200 ? "s1 s2 s3 " : "f1 f2 ");
        EXPECT_EQ(reports, status == 200 ? "r1 r2 " : "x1 x2 ");

        std::string removed;
        // Removal takes away the constructor's handlers too, so no callback is left to wait for.
        // The server's count shows that the request went out, and the pause gives the answer time
        // to be handled.
        RenamePlayerTask dropped([&](std::string) { removed += "f"; }, [&] { removed += "s"; });
        dropped.RemoveOnRenamePlayerFailed();
        dropped.RemoveOnRenamePlayerSuccess();
        const std::size_t before = backend.Count(RENAME);
        dropped.Rename("Other");
        ASSERT_TRUE(StepUntil([&] { return backend.Count(RENAME) > before; }));
        StepFor(50ms);
        EXPECT_EQ(removed, "");
    }
}

// An identity the backend no longer takes heals once per launch: a 401 on a
// request that carried the proof, or a stored secret that does not open at
// start. The new identity replaces the old; a second refusal registers nothing.
TEST_F(GameServicesTest, ARefusedIdentityRegistersAnewOncePerLaunch) {
    struct Case {
        const char* name;
        bool unreadableSecret;  // else: a 401 to a rename
        const char* reason;
    };
    for (const Case c : {Case{"401", false, GameServices::REASON_UNAUTHORIZED},
                         Case{"secret does not open", true, GameServices::REASON_SECRET_UNREADABLE}}) {
        SCOPED_TRACE(c.name);
        // Stands for a new launch. The second row needs it, since the first has used up its one
        // registration anew.
        GameServices::ResetForTests();
        AnalyticsCalls::Reset();
        // The events and log lines below are counted exactly, so those of the previous row have to
        // go.
        Platform::AnalyticsService::Journal().Clear();
        log.Clear();
        CorvanePlayerPrefs::PlayerId(42);
        CorvanePlayerPrefs::PlayerSecret("old-Secret-42");
        // A setting that has nothing to do with the identity and must survive the change of
        // player.
        Engine::PlayerPrefs::SetInt("mLevelMax", 37);
        if (c.unreadableSecret) {
            // Sealed under a key the install no longer has.
            const std::string sealed = Engine::PlayerPrefs::GetString(CorvanePlayerPrefs::PLAYER_SECRET_KEY, "");
            // All but the last four characters are kept, so the value still has the form of a
            // sealed secret but no longer opens.
            Engine::PlayerPrefs::SetString(CorvanePlayerPrefs::PLAYER_SECRET_KEY,
                                           sealed.substr(0, sealed.size() - 4) + "AAAA");
            // Confirms that the damage worked: a secret that cannot be opened reads as empty, the
            // same as none.
            ASSERT_EQ(CorvanePlayerPrefs::PlayerSecret(), "");
        }
        backend.SetRegistrationReply(
            {200, R"({"playerId": 43, "deviceId": "dev-43", "name": "P43", "secret": "new-Secret-43"})"});
        // This reply stays in force for the rest of the row, so the renames after the new
        // registration are refused as well.
        backend.SetRenameReply({401, R"({"error": "unknown player secret"})"});
        const std::size_t registrationsBefore = backend.Count(REGISTER);

        // With an unreadable secret this call starts the new registration by itself. In the other
        // row the stored id is accepted, and the 401 to the rename starts it.
        services->Initialize();
        if (!c.unreadableSecret) {
            EXPECT_TRUE(AnalyticsCalls::ServerLogOn());
            RenamePlayerTask rename([](std::string) {}, [] {});
            rename.Rename("Someone");
        }
        ASSERT_TRUE(StepUntil([&] { return CorvanePlayerPrefs::PlayerId() == 43; }));
        EXPECT_EQ(backend.Count(REGISTER), registrationsBefore + 1);
        // The registration is the latest request at this point, so back() is the one to look at.
        EXPECT_FALSE(backend.Requests().back().authorization) << "a registration carries no proof";
        EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "new-Secret-43");
        EXPECT_EQ(CorvanePlayerPrefs::DeviceId(), "dev-43");
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("mLevelMax", 0), 37) << "progress is kept";
        EXPECT_TRUE(AnalyticsCalls::ServerLogOn());
        EXPECT_TRUE(GameServices::IsInitialized());
        EXPECT_EQ(log.Count("registering anew (player 42)"), 1u);

        // Reported ready before the journal is read, so that an event held back until then is in
        // it.
        AnalyticsCalls::AnalyticsReady(true);
        int events = 0;
        for (const auto& event : Platform::AnalyticsService::Journal().Events()) {
            if (event.name != GameServices::REGISTERED_ANEW_EVENT) continue;
            ++events;
            auto parameters = event.parameters;
            // Works on a copy, as the journal's events are const here. The entry named "test" is
            // taken out so that the comparison holds whether or not it is present.
            std::erase_if(parameters, [](const auto& p) { return p.first == "test"; });
            EXPECT_EQ(parameters,
                      (Platform::AnalyticsService::Parameters{{"reason", c.reason}, {"old_player_id", "42"}}));
        }
        EXPECT_EQ(events, 1);

        // Refused again (now with the new proof): no second registration, no loop.
        for (int i = 0; i < 2; ++i) {
            // Counted anew in each round, so the wait is for this rename and not for an earlier
            // one.
            const std::size_t renames = backend.Count(RENAME);
            RenamePlayerTask again([](std::string) {}, [] {});
            again.Rename("Again");
            ASSERT_TRUE(StepUntil([&] { return backend.Count(RENAME) > renames; }));
        }
        StepFor(100ms);
        EXPECT_EQ(backend.Count(REGISTER), registrationsBefore + 1);
        // The latest request is the second refused rename, which shows that the new secret had
        // replaced the old one in the header.
        EXPECT_EQ(backend.Requests().back().authorization, std::optional<std::string>("Bearer new-Secret-43"));
        // One line for each of the two refused renames.
        EXPECT_EQ(log.Count("already registered anew in this launch, not again"), 2u);
        EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 43);
    }
}

// A failed registration anew keeps the old identity and switches the log back on.
TEST_F(GameServicesTest, AFailedRegistrationAnewKeepsTheOldIdentity) {
    CorvanePlayerPrefs::PlayerId(42);
    CorvanePlayerPrefs::PlayerSecret("old-Secret-42");
    // Two replies work together: the rename is refused with 401, which starts a registration, and
    // that one fails with 500.
    backend.SetRegistrationReply({500, "down"});
    backend.SetRenameReply({401, ""});
    services->Initialize();
    RenamePlayerTask rename([](std::string) {}, [] {});
    rename.Rename("Someone");
    // The count shows that the attempt reached the server, the log line that its failure has been
    // handled. With the count alone the checks below could run too early.
    ASSERT_TRUE(StepUntil([&] { return backend.Count(REGISTER) == 1 && log.Contains("registering anew failed"); }));
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerSecret(), "old-Secret-42");
    EXPECT_TRUE(AnalyticsCalls::ServerLogOn());
}

TEST_F(GameServicesTest, TheSecretIsSealedSentAsAHeaderAndNeverLoggedOrStoredInClear) {
    backend.SetRegistrationReply(
        {200,
         std::string(R"({"playerId": 42, "deviceId": "dev-42", "name": "P", "secret": ")") + PLAYER_SECRET + "\"}"});
    InitializeAndWait();
    // If the secret had not been kept, the searches for it further down would find nothing and
    // prove nothing.
    ASSERT_EQ(CorvanePlayerPrefs::PlayerSecret(), PLAYER_SECRET);
    EXPECT_FALSE(backend.Requests().back().authorization);  // registration goes without

    bool renamed = false;
    RenamePlayerTask task([](std::string) {}, [&] { renamed = true; });
    task.Rename("Renamed");
    ASSERT_TRUE(StepUntil([&] { return renamed; }));
    // The rename is the latest request and carries the opened secret, not its sealed form.
    EXPECT_EQ(backend.Requests().back().authorization,
              std::optional<std::string>(std::string("Bearer ") + PLAYER_SECRET));

    EXPECT_EQ(log.Count(PLAYER_SECRET), 0u);
    // Read straight from the settings, because CorvanePlayerPrefs would return the opened secret.
    const std::string stored = Engine::PlayerPrefs::GetString("corvane_player_secret", "");
    EXPECT_TRUE(stored.starts_with("v1:"));
    EXPECT_EQ(stored.find(PLAYER_SECRET), std::string::npos);
}

// The same with settings on disk: no file of the data folder holds it.
TEST(GameServicesOnDisk, NoFileHoldsTheSecretInClear) {
    // Uses no fixture, since the fixture's world is built without options and this test needs one
    // that keeps its settings in the sandbox folder.
    SdkTest::SdkSandbox sandbox;
    SdkTest::FakeGameBackend backend;
    // The answer has neither deviceId nor name; an id is enough to count as registered.
    backend.SetRegistrationReply({200, std::string(R"({"playerId": 3, "secret": ")") + PLAYER_SECRET + "\"}"});
    Engine::BackendAddress::Set(backend.BaseUrl());
    GameServices::ResetForTests();
    {
        // The world lives in this block alone. It is gone before the folder is searched, so
        // anything it writes on the way out is searched too.
        Engine::WorldOptions options;
        options.dataDir = sandbox.Folder();
        options.persistentSettings = true;
        Engine::World world(options);
        auto* services = Engine::AddComponentTo<GameServices>(*Engine::World::Current().CreateObject("GameServices"));
        world.Step();
        services->Initialize();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!GameServices::IsInitialized() && std::chrono::steady_clock::now() < deadline) {
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        // Without a registration there would be no secret to look for.
        ASSERT_TRUE(GameServices::IsInitialized());
        // Puts the settings on disk now, so that the search has the stored secret's file to look
        // at.
        Engine::PlayerPrefs::Save();
    }
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.Folder())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // Opened as binary and read whole, so the search sees the bytes as they are stored and a
        // line break cannot hide a match.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content.find(PLAYER_SECRET), std::string::npos) << entry.path();
    }
    // With no file found the loop would have checked nothing and the test would pass for no
    // reason.
    EXPECT_GT(files, 0);
    Engine::BackendAddress::Set("");
    GameServices::ResetForTests();
    AnalyticsCalls::Reset();
}

}  // namespace
