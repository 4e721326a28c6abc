// The repair path of the services platform finishes on a worker thread; the
// flags and queues it leads to are the main thread's. Run under the thread
// sanitizer in CI.
#include <gtest/gtest.h>

#include "engine/threading/MainThreadDispatcher.h"
#include "tests/services/startup/StartupFixture.h"

namespace {

using Platform::ServicesPlatform;
using Platform::ServicesPlatformOutcome;
using ZendrikSDK::AnalyticsCalls;
using ZendrikSDK::RemoteConfigManager;
using enum ZendrikSDK::ThirdPartySDK;

class SDKInitializerRepairThreads : public SdkTest::StartupFixture {};

TEST_F(SDKInitializerRepairThreads, SetUpAfterARepairRunsOnTheMainThread) {
    constexpr int ROUNDS = 8;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        world.reset();
        ResetStandIns();
        log.Clear();
        world = std::make_unique<Engine::World>();
        ServicesPlatform::Configure(ServicesPlatformOutcome::Repairable);
        auto* initializer = StartSequence({FIREBASE, APPSFLYER});
        int logged = 0;
        // Meanwhile the main thread keeps using what the set-up touches:
        // remote-config reads and deferred analytics calls.
        ASSERT_TRUE(StepUntil([&] {
            (void)RemoteConfigManager::GetBool(RemoteConfigManager::ENABLE_SPLASH_ADS);
            (void)RemoteConfigManager::GetBool(RemoteConfigManager::ENABLE_SERVER_ANALYTICS, false);
            AnalyticsCalls::LogEventFirebase("probe", {{"round", std::to_string(round)}});
            ++logged;
            return initializer->currentInitSdkIndex == 2 && RemoteConfigManager::firebaseFectchComplete.load();
        }));
        Engine::WorkerPool::WaitIdle();
        EXPECT_TRUE(log.Contains("Firebase: Initialize Success"));
        EXPECT_FALSE(log.Contains("off the main thread"));
        EXPECT_TRUE(RemoteConfigManager::isFirebaseInitialized.load());
        EXPECT_TRUE(AnalyticsCalls::AnalyticsReady());
        EXPECT_TRUE(RemoteConfigManager::GetBool(RemoteConfigManager::ENABLE_SPLASH_ADS));
        // Every deferred call ran once, after readiness, in order.
        EXPECT_EQ(EventCount("probe"), logged);
    }
}

}  // namespace
