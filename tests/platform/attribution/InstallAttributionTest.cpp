/*
 * Checks how install data is read, how it is delivered once per install, and how the services
 * check maps its outcome names. The fixture gives each test a new persistent data folder, because
 * the marker for a finished delivery is a file there. Delivery takes two steps: Start queues it,
 * and draining the main-thread dispatcher runs the listener.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/Application.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"

namespace {

namespace fs = std::filesystem;
using Platform::InstallAttribution;

class InstallAttributionTest : public ::testing::Test {
protected:
    InstallAttributionTest() {
        std::string pattern = (fs::temp_directory_path() / "attribution-XXXXXX").string();
        // mkdtemp replaces the X characters in place and creates the folder, so the pattern then
        // holds the real path. A constructor cannot use a fatal assertion, hence the abort.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        previous = Engine::Application::PersistentDataPath();
        Engine::Application::SetPersistentDataPath(folder);
        // The test thread has to count as the main one for the listener's check.
        Engine::MainThreadDispatcher::MarkMainThread();
        InstallAttribution::Reset();
    }
    ~InstallAttributionTest() override {
        InstallAttribution::Reset();
        // Queued work may hold references to locals of the finished test, so it is dropped and not
        // run.
        Engine::MainThreadDispatcher::Clear();
        Engine::Application::SetPersistentDataPath(previous);
        std::error_code ec;
        // The error_code form reports failure without throwing, which a destructor must not do.
        fs::remove_all(folder, ec);
    }
    fs::path Write(const std::string& name, const std::string& text) const {
        // The unnamed stream closes at the end of this statement, so the text is on disk when the
        // path is returned.
        std::ofstream(folder / name) << text;
        return folder / name;
    }

    fs::path folder;
    fs::path previous;
};

TEST_F(InstallAttributionTest, ReadsAnObjectAndRefusesEverythingElse) {
    const auto data = InstallAttribution::ReadDataFile(Write("ok.json", R"({"campaign_id": "c1", "n": 3})"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ((*data)["campaign_id"], "c1");

    // Forty nested arrays inside an object. The text is well formed, so only its depth can be the
    // reason to refuse it.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    for (const auto& [name, text] : {std::pair{"array.json", std::string("[1]")},
                                     {"text.json", std::string("nope")},
                                     {"cut.json", std::string(R"({"campaign_id": )")},
                                     {"deep.json", R"({"x": )" + deep + "}"}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(InstallAttribution::ReadDataFile(Write(name, text)).has_value());
    }
    EXPECT_FALSE(InstallAttribution::ReadDataFile(folder / "missing.json").has_value());
    EXPECT_FALSE(InstallAttribution::SetDataFile(folder / "missing.json"));
}

TEST_F(InstallAttributionTest, DeliversOnceOnTheMainThreadAndOrganicByDefault) {
    int deliveries = 0;
    InstallAttribution::Data received;
    // Captures locals by reference, so it must not run after the test body ends.
    const auto listen = [&](const InstallAttribution::Data& data) {
        ++deliveries;
        received = data;
        EXPECT_TRUE(Engine::MainThreadDispatcher::IsMainThread());
    };
    InstallAttribution::Start(listen, {});
    EXPECT_EQ(deliveries, 0);  // a later frame
    Engine::MainThreadDispatcher::Drain();
    EXPECT_EQ(deliveries, 1);
    // No data was set before Start, so the organic default is delivered.
    EXPECT_EQ(received, InstallAttribution::OrganicData());
    EXPECT_TRUE(fs::exists(folder / InstallAttribution::MARKER_FILE_NAME));

    // The next launch of the install hears nothing, whatever the data.
    InstallAttribution::SetData(InstallAttribution::Data::parse(R"({"campaign_id": "late"})"));
    // The marker file written by the first delivery stands for the earlier launch. It outweighs
    // the new data, and the count stays at 1.
    InstallAttribution::Start(listen, {});
    Engine::MainThreadDispatcher::Drain();
    EXPECT_EQ(deliveries, 1);
}

TEST(ServicesPlatformTest, OutcomeNamesAndStatusNames) {
    Platform::ServicesPlatformOutcome outcome{};
    EXPECT_TRUE(Platform::ParseServicesPlatformOutcome("repairable", outcome));
    EXPECT_EQ(outcome, Platform::ServicesPlatformOutcome::Repairable);
    // Names must match exactly; this spelling is not accepted.
    EXPECT_FALSE(Platform::ParseServicesPlatformOutcome("OK", outcome));
    EXPECT_EQ(Platform::DependencyStatusName(Platform::DependencyStatus::UnavailableOther), "UnavailableOther");

    Platform::ServicesPlatform::Reset();
    ::setenv(Platform::ServicesPlatform::OUTCOME_ENVIRONMENT_VARIABLE, "broken", 1);
    EXPECT_EQ(Platform::ServicesPlatform::CheckDependencies(), Platform::DependencyStatus::UnavailableOther);
    // Reset comes before each new value, so no result of an earlier check can carry over.
    Platform::ServicesPlatform::Reset();
    ::setenv(Platform::ServicesPlatform::OUTCOME_ENVIRONMENT_VARIABLE, "sideways", 1);
    // A value that is no known outcome name is not an error: the check falls back to Available.
    EXPECT_EQ(Platform::ServicesPlatform::CheckDependencies(), Platform::DependencyStatus::Available);
    ::unsetenv(Platform::ServicesPlatform::OUTCOME_ENVIRONMENT_VARIABLE);
    Platform::ServicesPlatform::Reset();
}

}  // namespace
