// Registration under the player's privacy choices, against a real HTTP
// server on 127.0.0.1 that records every request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/web/BackendAddress.h"
#include "services/AnalyticsCalls.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/privacy/Privacy.h"
#include "services/social/GameServices.h"
#include "tests/support/FakeGameBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono_literals;
using ZendrikSDK::AnalyticsCalls;
using ZendrikSDK::ConsentMode;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::Privacy;
using ZendrikSDK::SocialPlatforms::GameServices;

// RegistrationBody and the request counts match this path exactly, so requests to other paths are
// left out of both.
constexpr const char* REGISTRATION_PATH = "/v3/games/players";
// These members are withheld together. The table test expects each of them in every body, null
// when the device facts may not be sent, so a new device member belongs in this list too.
constexpr const char* DEVICE_FACT_MEMBERS[] = {"dModel",    "dName",   "dIdentifier", "dOs",
                                               "dCpuCount", "dMemory", "dLanguage"};

class PrivacyRegistrationTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the server already has an address to hand over.
    // The rest clears static state that an earlier test in the same process may have left behind.
    PrivacyRegistrationTest() {
        Engine::BackendAddress::Set(backend.BaseUrl());
        GameServices::ResetForTests();
        AnalyticsCalls::Reset();
        Privacy::ResetForTesting();
        Engine::Application::SimulateAdvertisingIdentifier("ad-id-0042");
        Engine::Application::SimulateLimitAdTracking(false);
    }
    // Address, simulated identifier and tracking limit are process-wide, so they are put back here
    // or the next test would inherit them.
    ~PrivacyRegistrationTest() override {
        Engine::BackendAddress::Set("");
        GameServices::ResetForTests();
        AnalyticsCalls::Reset();
        Privacy::ResetForTesting();
        Engine::Application::SimulateAdvertisingIdentifier(std::nullopt);
        Engine::Application::SimulateLimitAdTracking(false);
    }

    // The object is created through World::Current() but stepped through the member, so this
    // counts on the fixture's world being the current one.
    GameServices* NewServices() {
        auto* services = Engine::AddComponentTo<GameServices>(*Engine::World::Current().CreateObject("GameServices"));
        world.Step();
        return services;
    }
    // The condition is tested before each step, so one that already holds returns true without a
    // step. After 10 s the result is false, which callers assert on.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Serves checks that something does not happen: there is no condition to wait for, so a fixed
    // time has to pass.
    void StepFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
    }
    // Takes the first registration recorded, so it suits a test that expects one. With none
    // recorded the result is a null JSON value, and a comparison with an expected member then
    // fails.
    nlohmann::json RegistrationBody() const {
        for (const auto& request : backend.Requests())
            if (request.path == REGISTRATION_PATH) return nlohmann::json::parse(request.body);
        return {};
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    SdkTest::FakeGameBackend backend;
    Engine::World world;
};

TEST_F(PrivacyRegistrationTest, TheBodyCarriesOnlyWhatTheChoicesAndTheDeviceAllow) {
    struct Case {
        const char* name;
        ConsentMode mode;
        int choices;  // -1: none made; else bits 1 analytics, 2 ads, 4 advertising id
        bool limitAdTracking;
        bool sendsAdvertisingId;
        bool sendsDeviceFacts;
    };
    const Case cases[] = {
        {"implied, nothing chosen", ConsentMode::Implied, -1, false, true, true},
        {"implied, tracking limited", ConsentMode::Implied, -1, true, false, true},
        {"implied, sharing refused", ConsentMode::Implied, 1 | 2, false, false, true},
        {"required, all granted", ConsentMode::Required, 7, false, true, true},
        {"required, all granted, tracking limited", ConsentMode::Required, 7, true, false, true},
        {"required, only the identifier", ConsentMode::Required, 4, false, true, false},
        {"required, all refused", ConsentMode::Required, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A player id kept from the previous row would make Initialize skip registration, so both
        // the stored settings and the id cached in memory go. This has to precede the choices,
        // which are stored in the same settings.
        Engine::PlayerPrefs::DeleteAll();
        CorvanePlayerPrefs::ForgetCachedPlayerId();
        GameServices::ResetForTests();
        Privacy::SetBuildMode(c.mode);
        // 3 becomes (true, true, false), 4 becomes (false, false, true) and 0 refuses all three.
        // -1 makes no call, so nothing is stored.
        if (c.choices >= 0) Privacy::ChooseEach((c.choices & 1) != 0, (c.choices & 2) != 0, (c.choices & 4) != 0);
        Engine::Application::SimulateLimitAdTracking(c.limitAdTracking);
        // The server's record grows from row to row, hence a comparison with the count before
        // Initialize.
        const std::size_t before = backend.Count(REGISTRATION_PATH);
        GameServices* services = NewServices();
        services->Initialize();
        // The count shows that the request has arrived, IsInitializing that its answer has been
        // dealt with.
        ASSERT_TRUE(
            StepUntil([&] { return backend.Count(REGISTRATION_PATH) > before && !services->IsInitializing(); }));

        const auto requests = backend.Requests();
        const nlohmann::json body = nlohmann::json::parse(requests.back().body);
        if (c.sendsAdvertisingId) {
            EXPECT_EQ(body["advertisingId"], "ad-id-0042");
        } else {
            EXPECT_TRUE(body["advertisingId"].is_null());
            // Not kept on the device either.
            EXPECT_EQ(CorvanePlayerPrefs::AdvertisingId(), std::nullopt);
        }
        for (const char* member : DEVICE_FACT_MEMBERS) {
            // Withheld facts stay in the body as null, so presence is checked apart from the
            // value. The ASSERT also protects the next line, because indexing a const JSON object
            // with a missing key is undefined.
            ASSERT_TRUE(body.contains(member)) << member;
            EXPECT_EQ(body[member].is_null(), !c.sendsDeviceFacts) << member;
        }
        EXPECT_TRUE(GameServices::IsInitialized());
        Engine::World::Current().Destroy(services->gameObject);
        world.Step();
    }
}

TEST_F(PrivacyRegistrationTest, UnderRequiredNothingIsSentUntilThePlayerChooses) {
    Privacy::SetBuildMode(ConsentMode::Required);
    GameServices* services = NewServices();
    services->Initialize();
    StepFor(300ms);
    EXPECT_EQ(backend.Requests().size(), 0U);
    // Initialize has begun and is on hold, which counts as initializing although nothing was sent.
    EXPECT_TRUE(services->IsInitializing());
    EXPECT_TRUE(log.Contains("registration waits for the player's privacy choices"));

    // One choice of three is not enough.
    Privacy::Choose(ZendrikSDK::ConsentPurpose::Analytics, true);
    StepFor(200ms);
    EXPECT_EQ(backend.Requests().size(), 0U);

    // No second Initialize follows: the waiting registration goes ahead once all three choices are
    // made.
    Privacy::ChooseAll(true);
    ASSERT_TRUE(StepUntil([&] { return GameServices::IsInitialized(); }));
    EXPECT_EQ(backend.Count(REGISTRATION_PATH), 1U);
    EXPECT_EQ(RegistrationBody()["advertisingId"], "ad-id-0042");
    // No reply was set on this server, so 42 is the id it answers with by default.
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);

    // Later changes do not register again.
    Privacy::ChooseAll(false);
    StepFor(100ms);
    EXPECT_EQ(backend.Count(REGISTRATION_PATH), 1U);
}

}  // namespace
