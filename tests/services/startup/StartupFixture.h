#pragma once
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/threading/WorkerPool.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "services/AnalyticsCalls.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "services/startup/SDKInitializer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace SdkTest {

/// A fresh install with the start-up stand-ins reset; StartSequence places
/// an SDKInitializer with the given order, as the first scene does.
class StartupFixture : public ::testing::Test {
protected:
    StartupFixture() { ResetStandIns(); }
    ~StartupFixture() override {
        Engine::WorkerPool::WaitIdle();
        ResetStandIns();
    }

    static void ResetStandIns() {
        Platform::ServicesPlatform::Reset();
        Platform::InstallAttribution::Reset();
        ZendrikSDK::RemoteConfigManager::Reset();
        ZendrikSDK::AnalyticsCalls::Reset();
        Platform::AnalyticsService::Journal().Clear();
    }

    // The object is created in the current world but the step runs on the fixture's own, so both
    // must be the same world.
    ZendrikSDK::SDKInitializer* StartSequence(std::vector<ZendrikSDK::ThirdPartySDK> order) {
        auto* initializer = Engine::AddComponentTo<ZendrikSDK::SDKInitializer>(
            *Engine::World::Current().CreateObject("SDKInitializer"));
        // Set before the step, so that Start finds the order in place.
        initializer->initOrder = std::move(order);
        world->Step();  // Start
        return initializer;
    }

    /// Steps until `done` (real time for the worker threads), at most 10 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            // Checked only between steps, so a slow step can overrun the limit.
            if (std::chrono::steady_clock::now() > deadline) return false;
            world->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static int EventCount(const std::string& name) {
        int n = 0;
        for (const auto& e : Platform::AnalyticsService::Journal().Events()) n += e.name == name ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: the world goes first, while the log and the sandbox
    // still exist.
    SdkSandbox sandbox;
    LogCapture log;
    std::unique_ptr<Engine::World> world = std::make_unique<Engine::World>();
};

}  // namespace SdkTest
