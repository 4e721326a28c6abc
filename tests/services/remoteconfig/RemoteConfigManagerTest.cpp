/*
 * Checks what remote config reads answer before start-up, after a fetch that worked, after one
 * that failed and after a restart. UseDeployment writes the JSON a fetch is to find and StartUp
 * runs the initialization and waits for it to end, so the deployment has to be in place before
 * StartUp. Until the service is up, a read with a caller's default returns that default;
 * afterwards the service decides and the caller's value no longer counts. The manager and its
 * service are static, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/threading/WorkerPool.h"
#include "engine/web/BackendAddress.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono_literals;
using ZendrikSDK::RemoteConfigManager;

class RemoteConfigManagerTest : public ::testing::Test {
protected:
    // Variables set on the machine could supply a deployment file or a backend address. They are
    // removed before the reloads, because the tests of a failed fetch rely on there being no
    // deployment source.
    RemoteConfigManagerTest() {
        ::unsetenv(Platform::RemoteConfigService::CONFIG_FILE_ENVIRONMENT_VARIABLE);
        ::unsetenv(Engine::BackendAddress::ENVIRONMENT_VARIABLE);
        Engine::BackendAddress::Set("");
        Engine::BackendAddress::Reload();
        RemoteConfigManager::Reset();
        RemoteConfigManager::Service().SetConfigFile({});
        RemoteConfigManager::Service().ReloadFromDisk();
    }
    ~RemoteConfigManagerTest() override {
        // A fetch still running on a worker could write into the state cleared below, so the pool
        // has to be idle first.
        Engine::WorkerPool::WaitIdle();
        RemoteConfigManager::Reset();
        RemoteConfigManager::Service().SetConfigFile({});
        RemoteConfigManager::Service().ReloadFromDisk();
        Engine::BackendAddress::Reload();
    }

    // May be called again within a test: the file is overwritten in place and the next fetch finds
    // the new content. The temporary stream closes at the end of its statement, so the JSON is
    // complete before the path is handed over.
    void UseDeployment(const std::string& json) {
        const auto file = sandbox.Folder() / "deploy.json";
        std::ofstream(file, std::ios::trunc) << json;
        RemoteConfigManager::Service().SetConfigFile(file);
    }

    // What the start-up sequence does once the services platform is ready;
    // returns when the fetch has ended and activation has run.
    static void StartUp() {
        RemoteConfigManager::isFirebaseInitialized = true;
        RemoteConfigManager::InitializeRemoteConfig();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // A flag still true from an earlier start would end this loop at once. A test that starts
        // twice therefore calls Reset or lowers the flag in between.
        while (!RemoteConfigManager::firebaseFectchComplete) {
            // On a timeout this leaves StartUp but not the test that called it.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "fetch never completed";
            std::this_thread::sleep_for(1ms);
        }
        Engine::WorkerPool::WaitIdle();
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
};

TEST_F(RemoteConfigManagerTest, BeforeStartUpReadsAnswerTheCallersDefault) {
    // The file is there but has not been fetched, so the same key answers false and then true,
    // following the caller.
    UseDeployment(R"({"enable_server_analytics": "true"})");
    EXPECT_FALSE(RemoteConfigManager::GetBool("enable_server_analytics", false));
    EXPECT_TRUE(RemoteConfigManager::GetBool("enable_server_analytics", true));
    EXPECT_FALSE(RemoteConfigManager::GetBool("check_level_internet_connect", false));
    EXPECT_EQ(RemoteConfigManager::GetLong("any", 17), 17);
    EXPECT_EQ(RemoteConfigManager::GetDouble("any", 2.5), 2.5);
    EXPECT_EQ(RemoteConfigManager::GetString("any", "caller"), "caller");
    // One-argument reads answer from `defaults`, empty before start-up.
    EXPECT_FALSE(RemoteConfigManager::GetBool("check_level_internet_connect"));
    EXPECT_EQ(RemoteConfigManager::GetString("check_level_internet_connect"), "");
    EXPECT_FALSE(RemoteConfigManager::firebaseFectchComplete);
}

// The operator's value comes first, then the in-app default, then the static value of the type:
// false, 0, 0.0 or an empty string.
TEST_F(RemoteConfigManagerTest, AfterStartUpTheServiceAloneAnswers) {
    UseDeployment(R"({"enable_server_analytics": "true", "ads_config": "{\"a\":1}", "level_gap": "3"})");
    StartUp();
    EXPECT_TRUE(RemoteConfigManager::GetBool("enable_server_analytics", false));
    // Not set by the operator: the in-app default, never the caller's.
    EXPECT_TRUE(RemoteConfigManager::GetBool("check_level_internet_connect", false));
    EXPECT_TRUE(RemoteConfigManager::GetBool("enable_splash_ads", false));
    // Known to nobody: the service's static value, not the caller's default.
    EXPECT_FALSE(RemoteConfigManager::GetBool("unknown_key", true));
    EXPECT_EQ(RemoteConfigManager::GetLong("unknown_key", 9), 0);
    EXPECT_EQ(RemoteConfigManager::GetDouble("unknown_key", 9.0), 0.0);
    EXPECT_EQ(RemoteConfigManager::GetString("unknown_key", "caller"), "");
    EXPECT_EQ(RemoteConfigManager::GetString("ads_config", ""), "{\"a\":1}");
    // The deployment holds the text "3", which the read turns into a number.
    EXPECT_EQ(RemoteConfigManager::GetLong("level_gap", 0), 3);
    EXPECT_EQ(RemoteConfigManager::GetLong("level_gap"), 3);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "FirebaseFetchComplete: "));
}

TEST_F(RemoteConfigManagerTest, DefaultsHoldTheBuiltInKeys) {
    StartUp();
    // An exact count, so a new built-in key has to be added to this test as well.
    ASSERT_EQ(RemoteConfigManager::defaults.size(), 3u);
    EXPECT_EQ(RemoteConfigManager::defaults.at("enable_server_analytics"), RemoteConfigManager::ConfigValue(false));
    EXPECT_EQ(RemoteConfigManager::defaults.at("check_level_internet_connect"), RemoteConfigManager::ConfigValue(true));
    EXPECT_EQ(RemoteConfigManager::defaults.at("enable_splash_ads"), RemoteConfigManager::ConfigValue(true));
}

// No deployment source: the fetch fails, yet it counts as ended and the
// service's in-app default wins over the caller's.
TEST_F(RemoteConfigManagerTest, FailedFetchStillCompletesAndDefaultsWin) {
    // The handler runs on a worker while the test thread waits, hence atomics. StartUp returns
    // after the pool is idle, so the handler has finished before the values are read and before
    // these locals go.
    std::atomic<int> raised{0};
    std::atomic<bool> onWorker{false};
    const auto testThread = std::this_thread::get_id();
    RemoteConfigManager::OnRemoteConfigDone.Add([&] {
        onWorker = std::this_thread::get_id() != testThread;
        ++raised;
    });
    StartUp();
    EXPECT_TRUE(RemoteConfigManager::firebaseFectchComplete);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(onWorker);
    // The caller's true loses to the built-in false.
    EXPECT_FALSE(RemoteConfigManager::GetBool("enable_server_analytics", true));
    EXPECT_TRUE(RemoteConfigManager::GetBool("check_level_internet_connect", false));
    EXPECT_TRUE(log.Contains("FirebaseFetchComplete: "));
}

TEST_F(RemoteConfigManagerTest, ExtraDefaultsNeverReplaceBuiltInOnes) {
    // Set before StartUp because initialization is what fills `defaults`. The built-in true for
    // enable_splash_ads beats the false given here, while the two unknown keys are taken over.
    RemoteConfigManager::RemoteConfigParams = std::map<std::string, RemoteConfigManager::ConfigValue>{
        {"enable_splash_ads", false}, {"extra_count", std::int64_t{7}}, {"extra_ratio", 0.25}};
    StartUp();
    EXPECT_EQ(RemoteConfigManager::defaults.at("enable_splash_ads"), RemoteConfigManager::ConfigValue(true));
    EXPECT_TRUE(RemoteConfigManager::GetBool("enable_splash_ads", false));
    EXPECT_EQ(RemoteConfigManager::GetLong("extra_count", 0), 7);
    EXPECT_DOUBLE_EQ(RemoteConfigManager::GetDouble("extra_ratio", 0.0), 0.25);
}

TEST_F(RemoteConfigManagerTest, OneArgumentReadsUseDefaultsUntilTheServiceIsUp) {
    RemoteConfigManager::RemoteConfigParams =
        std::map<std::string, RemoteConfigManager::ConfigValue>{{"extra_count", std::int64_t{7}}};
    RemoteConfigManager::InitializeRemoteConfig();  // flag left unset
    // With the flag unset `defaults` is filled but the service does not answer. One-argument reads
    // find true, 7 and the boolean written as "false"; the two-argument read at the end still
    // returns the caller's false although the default is true.
    EXPECT_TRUE(RemoteConfigManager::GetBool("check_level_internet_connect"));
    EXPECT_EQ(RemoteConfigManager::GetLong("extra_count"), 7);
    EXPECT_EQ(RemoteConfigManager::GetString("enable_server_analytics"), "false");
    EXPECT_FALSE(RemoteConfigManager::GetBool("check_level_internet_connect", false));
}

// Values activated in one run answer in the next, even when that run's
// fetch fails.
TEST_F(RemoteConfigManagerTest, ActivatedValuesSurviveARestart) {
    UseDeployment(R"({"enable_server_analytics": "yes"})");
    StartUp();
    // The text "yes" counts as true.
    ASSERT_TRUE(RemoteConfigManager::GetBool("enable_server_analytics", false));

    // A new process with no deployment source.
    RemoteConfigManager::Reset();
    RemoteConfigManager::Service().SetConfigFile({});
    RemoteConfigManager::Service().ReloadFromDisk();
    // Kept values do not answer until start-up has run, so the caller's false comes back here.
    EXPECT_FALSE(RemoteConfigManager::GetBool("enable_server_analytics", false));
    StartUp();
    // The second fetch has no source and the built-in default is false, so true can come only from
    // what the first run kept.
    EXPECT_TRUE(RemoteConfigManager::GetBool("enable_server_analytics", false));
}

TEST_F(RemoteConfigManagerTest, ASecondInitializationFetchesAgain) {
    UseDeployment(R"({"level_gap": "1"})");
    StartUp();
    UseDeployment(R"({"level_gap": "2"})");
    // Without this StartUp would return before the second fetch had ended.
    RemoteConfigManager::firebaseFectchComplete = false;
    StartUp();
    EXPECT_EQ(RemoteConfigManager::GetLong("level_gap", 0), 2);
    EXPECT_EQ(RemoteConfigManager::defaults.size(), 3u);
}

}  // namespace
