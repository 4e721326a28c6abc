// The engine's web layer under the REST client: addressing, bad input, shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "services/network/RestClient.h"
#include "tests/services/network/BackendSettingsSandbox.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"

using namespace std::chrono_literals;
using Engine::WebRequest;

namespace {

// Fixture with a local server whose /hold handler parks its thread until Release, so that a test
// can act while a request is surely in flight. The mutex guards both flags, which the handler and
// the test share across threads. The server is declared last and so destroyed first, while the
// mutex and condition variable its handlers use still exist.
class WebRequestTest : public ::testing::Test {
protected:
    // Frees a handler that is still parked when a failed ASSERT ends the test early; otherwise it
    // would sit there for up to 10 s.
    void TearDown() override { Release(); }

    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Gives true once the /hold handler has been entered and false after 10 s. The predicate is
    // tested before waiting, so an arrival that came earlier is not missed.
    bool WaitForHeldRequest() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [this] { return holdArrived; });
    }

    BackendSettingsSandbox sandbox;
    std::mutex mutex;
    std::condition_variable changed;
    bool holdArrived = false;
    bool released = false;
    LocalHttpServer server{[this](httplib::Server& s) {
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            holdArrived = true;
            // One condition variable serves both directions: this wakes the test, then the handler
            // waits for Release. wait_for gives up the mutex while waiting, without which Release
            // could never set its flag.
            changed.notify_all();
            changed.wait_for(lock, 10s, [this] { return released; });
            res.set_content("held", "text/plain");
        });
    }};
};

TEST_F(WebRequestTest, PathOnlyRequestWithoutBackendAddressFailsOnceWithAClearError) {
    LogCapture log;
    CompletionProbe probe;
    ZendrikSDK::Network::RestClient::SendGetRequest("/v4/games", std::nullopt, probe.Callback());
    EXPECT_EQ(probe.Calls(), 0);  // even an immediate failure arrives through the dispatcher
    ASSERT_TRUE(probe.Wait());
    // Pumping on after the first completion gives a wrongly repeated one time to arrive and be
    // counted.
    CompletionProbe::PumpFor(50ms);
    EXPECT_EQ(probe.Calls(), 1);
    EXPECT_EQ(probe.Code(), 0);
    EXPECT_NE(probe.Message().find("no backend address"), std::string::npos) << probe.Message();
    EXPECT_EQ(probe.Data(), "");
    EXPECT_GT(log.Warnings(), 0);
}

TEST_F(WebRequestTest, EachSourceOfTheBackendAddressReachesTheServer) {
    // The configure lambdas capture nothing, so they convert to plain function pointers; the
    // sandbox comes in as an argument.
    struct SourceCase {
        const char* name;
        void (*configure)(const BackendSettingsSandbox&, const std::string& base);
    };
    const SourceCase cases[] = {
        {"explicit", [](const BackendSettingsSandbox&, const std::string& base) { Engine::BackendAddress::Set(base); }},
        {"environment",
         [](const BackendSettingsSandbox&, const std::string& base) { BackendSettingsSandbox::SetEnvironment(base); }},
        {"backend.json", [](const BackendSettingsSandbox& s,
                            const std::string& base) { s.WriteConfigFile(R"({"url": ")" + base + R"("})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three sources are emptied before each case. Otherwise the explicit address of the
        // first case could still answer in the second and hide a broken environment lookup.
        Engine::BackendAddress::Set("");
        BackendSettingsSandbox::SetEnvironment(std::nullopt);
        std::filesystem::remove(sandbox.DataFolder() / Engine::BackendAddress::CONFIG_FILE_NAME);
        c.configure(sandbox, server.BaseUrl());
        Engine::BackendAddress::Reload();
        CompletionProbe probe;
        // The request is a temporary that ends with this statement, so its completion must not
        // depend on the object staying alive.
        WebRequest("GET", "/ok").Send(probe.Callback());
        ASSERT_TRUE(probe.Wait());
        EXPECT_EQ(probe.Code(), 200) << probe.Message();
        EXPECT_EQ(probe.Data(), "ok");
    }
}

TEST_F(WebRequestTest, FullAddressIgnoresTheBackendAddress) {
    // Nothing is expected to listen on port 1, so a request sent to the backend address would fail
    // instead of giving 200.
    Engine::BackendAddress::Set("http://127.0.0.1:1");
    CompletionProbe probe;
    WebRequest("GET", server.BaseUrl() + "/ok").Send(probe.Callback());
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe.Code(), 200) << probe.Message();
}

TEST_F(WebRequestTest, BadInputFailsOnceWithoutReachingTheNetwork) {
    struct BadCase {
        const char* name;
        std::string method;
        std::string url;
    };
    const BadCase cases[] = {
        {"method with a space", "GE T", "/ok"},
        {"method with a line break", "GET\r\nX-Injected: 1", "/ok"},
        {"empty method", "", "/ok"},
        {"not a web protocol", "GET", "file:///etc/passwd"},
    };
    // With a working address set, the three /ok cases can't fail for lack of a backend; only the
    // method is left as the cause.
    Engine::BackendAddress::Set(server.BaseUrl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompletionProbe probe;
        WebRequest(c.method, c.url).Send(probe.Callback());
        ASSERT_TRUE(probe.Wait());
        CompletionProbe::PumpFor(20ms);
        EXPECT_EQ(probe.Calls(), 1);
        EXPECT_EQ(probe.Code(), 0);
        EXPECT_FALSE(probe.Message().empty());
    }

    // A request object is sent once; a second Send fails instead of repeating it.
    WebRequest request("GET", "/ok");
    CompletionProbe first;
    CompletionProbe second;
    request.Send(first.Callback());
    request.Send(second.Callback());
    // The refusal and the real answer may arrive in either order, so the wait covers both.
    ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return first.Calls() && second.Calls(); }));
    EXPECT_EQ(first.Code(), 200);
    EXPECT_EQ(second.Code(), 0);
}

TEST_F(WebRequestTest, HeaderWithLineBreakIsRefusedAndTheRestIsSent) {
    Engine::BackendAddress::Set(server.BaseUrl());
    LogCapture log;
    WebRequest request("GET", "/ok");
    request.SetRequestHeader("X-Good", "1");
    request.SetRequestHeader("X-Bad", "1\r\nX-Injected: 2");
    request.SetRequestHeader("x-good", "2");  // same name: replaces
    // The header with the line break leaves no entry, and names match without regard to case, so
    // three calls leave one header with the value 2.
    ASSERT_EQ(request.RequestHeaders().size(), 1u);
    EXPECT_EQ(request.RequestHeaders()[0].second, "2");
    EXPECT_GT(log.Warnings(), 0);
}

TEST_F(WebRequestTest, ShutdownAbortsWhatIsInFlightOnceAndLaterRequestsStillWork) {
    Engine::BackendAddress::Set(server.BaseUrl());
    CompletionProbe held;
    WebRequest("GET", "/hold").Send(held.Callback());
    // Shutdown has to find the request inside the handler; without this wait it could run before
    // the server had seen anything.
    ASSERT_TRUE(WaitForHeldRequest());

    WebRequest::Shutdown();
    // The count is 0 as soon as Shutdown returns, before the probe is waited on.
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    ASSERT_TRUE(held.Wait());
    CompletionProbe::PumpFor(50ms);
    EXPECT_EQ(held.Calls(), 1);
    EXPECT_EQ(held.Code(), 0);
    EXPECT_NE(held.Message().find("aborted"), std::string::npos) << held.Message();
    // The abort ends the client's side only, and the handler stays parked until it is released.
    Release();

    CompletionProbe after;
    WebRequest("GET", "/ok").Send(after.Callback());
    ASSERT_TRUE(after.Wait());
    EXPECT_EQ(after.Code(), 200) << after.Message();
}

}  // namespace
