/*
 * Drives RemoteConfigService through fetch, activate and read, with config files in a temporary
 * folder and a stub HTTP server as sources. A fetch only stages values; reads change after
 * activation, and a key with no active value falls back to its default, then to a static false,
 * zero or empty value. The fixture clears the environment variables and the backend address, so a
 * test's fetch sees just the source that test sets. FetchAndWait blocks the test thread until the
 * completion has run on a worker, draining the main-thread dispatcher meanwhile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "engine/app/Application.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"
#include "engine/web/BackendAddress.h"
#include "platform/remoteconfig/RemoteConfigService.h"
#include "tests/support/StubHttpServer.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Platform::RemoteConfigFetchStatus;
using Platform::RemoteConfigService;
using Platform::RemoteConfigSource;

// The environment, the persistent data path and the backend address are shared by the whole
// process, so the constructor resets them and the destructor clears them again or puts the old
// path back; otherwise one test's source would leak into the next.
class RemoteConfigServiceTest : public ::testing::Test {
protected:
    // The old path is read in the initializer list, before the body redirects it to the temporary
    // folder.
    RemoteConfigServiceTest() : previousDataPath(Engine::Application::PersistentDataPath()) {
        // No fetch source unless a test sets one; nothing from the machine.
        ::unsetenv(RemoteConfigService::CONFIG_FILE_ENVIRONMENT_VARIABLE);
        ::unsetenv(Engine::BackendAddress::ENVIRONMENT_VARIABLE);
        Engine::Application::SetPersistentDataPath(data.Path());
        Engine::BackendAddress::Set("");
        Engine::BackendAddress::Reload();
    }
    ~RemoteConfigServiceTest() override {
        // Worker jobs must end first: they may still use the path and address changed below, and
        // the temporary folder, a member, is destroyed right after this body.
        Engine::WorkerPool::WaitIdle();
        ::unsetenv(RemoteConfigService::CONFIG_FILE_ENVIRONMENT_VARIABLE);
        Engine::BackendAddress::Set("");
        Engine::Application::SetPersistentDataPath(previousDataPath);
        Engine::BackendAddress::Reload();
    }

    // Truncates, so a second call with the same name replaces the content behind a path a service
    // already holds. The stream is a temporary, closed at the end of its statement, so the file is
    // complete when the path is returned.
    std::filesystem::path WriteConfig(const std::string& json, const char* name = "deploy.json") {
        const auto file = data.Path() / name;
        std::ofstream(file, std::ios::trunc) << json;
        return file;
    }

    // Fetches and waits for the completion, running main-thread work meanwhile
    // (the backend's answer comes through the dispatcher).
    RemoteConfigFetchStatus FetchAndWait(RemoteConfigService& service, std::chrono::seconds expiry = 0s) {
        // Shared with the callback, so a completion that arrives after the timeout return below
        // still finds a live promise. It carries the thread id along with the status for the check
        // at the end.
        auto done = std::make_shared<std::promise<std::pair<RemoteConfigFetchStatus, std::thread::id>>>();
        auto future = done->get_future();
        service.Fetch(expiry, [done](RemoteConfigFetchStatus status) {
            done->set_value({status, std::this_thread::get_id()});
        });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The 5 ms wait paces the loop between drains. Blocking on the future alone would hang a
        // backend fetch, whose answer needs this thread to run the dispatcher.
        while (future.wait_for(5ms) != std::future_status::ready) {
            Engine::MainThreadDispatcher::Drain();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "fetch never completed";
                // A timeout returns the same status as a failed fetch, but the recorded failure
                // still fails a test that expects Failure.
                return RemoteConfigFetchStatus::Failure;
            }
        }
        const auto [status, thread] = future.get();
        EXPECT_NE(thread, std::this_thread::get_id()) << "completion must run on a worker thread";
        return status;
    }

    // Serves as the folder for config files, as the persistent data path and as the storage folder
    // handed to each service.
    PlatformTest::TempFolder data;
    std::filesystem::path previousDataPath;
};

TEST_F(RemoteConfigServiceTest, ReadsActiveThenDefaultThenStatic) {
    RemoteConfigService service(data.Path());
    // The explicit int64_t and std::string pick the type of each default.
    service.SetDefaults({{"flag", true}, {"count", std::int64_t{3}}, {"name", std::string("local")}});
    EXPECT_TRUE(service.GetBool("flag"));
    EXPECT_EQ(service.GetLong("count"), 3);
    EXPECT_EQ(service.GetValue("name").Source(), RemoteConfigSource::Default);
    EXPECT_FALSE(service.GetBool("unknown"));
    EXPECT_EQ(service.GetLong("unknown"), 0);
    EXPECT_EQ(service.GetDouble("unknown"), 0.0);
    EXPECT_EQ(service.GetString("unknown"), "");
    EXPECT_EQ(service.GetValue("unknown").Source(), RemoteConfigSource::Static);

    // "off" reads as false, so the flag flips once activated. "count" is left out on purpose, to
    // show that fallback works per key and that a fetched set does not hide the other defaults.
    service.SetConfigFile(WriteConfig(R"({"flag": "off", "name": "remote"})"));
    ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
    // Fetched values wait for activation.
    EXPECT_TRUE(service.GetBool("flag"));
    EXPECT_TRUE(service.Activate());
    EXPECT_FALSE(service.GetBool("flag"));
    EXPECT_EQ(service.GetString("name"), "remote");
    EXPECT_EQ(service.GetValue("name").Source(), RemoteConfigSource::Remote);
    EXPECT_EQ(service.GetLong("count"), 3);  // not fetched: still the default
    // Nothing new to activate.
    EXPECT_FALSE(service.Activate());
}

TEST_F(RemoteConfigServiceTest, FetchesFromTheFileNamedInTheEnvironment) {
    // Built before the variable is set, so the fetch succeeds only if the variable is looked up
    // after construction.
    RemoteConfigService service(data.Path());
    ::setenv(RemoteConfigService::CONFIG_FILE_ENVIRONMENT_VARIABLE,
             WriteConfig(R"({"enable_server_analytics": "true", "ratio": 0.5, "on": true})").c_str(), 1);
    ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
    service.Activate();
    EXPECT_TRUE(service.GetBool("enable_server_analytics"));
    // Plain JSON flags and numbers are taken as their text.
    EXPECT_DOUBLE_EQ(service.GetDouble("ratio"), 0.5);
    EXPECT_TRUE(service.GetBool("on"));
}

TEST_F(RemoteConfigServiceTest, FailedFetchesLeaveTheValuesAlone) {
    RemoteConfigService service(data.Path());
    service.SetConfigFile(WriteConfig(R"({"k": "first"})"));
    ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
    service.Activate();

    // One text that is not JSON and two that are valid JSON but have an array or a string at the
    // top level; an object is required.
    const std::string badFiles[] = {"{ not json", R"(["k", "v"])", R"("text")"};
    for (const std::string& text : badFiles) {
        SCOPED_TRACE(text);
        service.SetConfigFile(WriteConfig(text));
        EXPECT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Failure);
        // False here means the failed fetch staged nothing, so the earlier active values stay.
        EXPECT_FALSE(service.Activate());
        EXPECT_EQ(service.GetString("k"), "first");
    }
    service.SetConfigFile(data.Path() / "missing.json");
    EXPECT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Failure);
    // No source at all.
    service.SetConfigFile({});
    // With the file path emptied and the variable and backend cleared by the fixture, a fetch has
    // nowhere to go and must report Failure through the callback.
    EXPECT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Failure);
    EXPECT_EQ(service.GetString("k"), "first");
}

TEST_F(RemoteConfigServiceTest, CacheExpirySkipsAFreshFetch) {
    RemoteConfigService service(data.Path());
    const auto file = WriteConfig(R"({"k": "one"})");
    service.SetConfigFile(file);
    // The long expiry does not hold back this first fetch, as nothing has been fetched yet.
    ASSERT_EQ(FetchAndWait(service, 3600s), RemoteConfigFetchStatus::Success);
    service.Activate();
    WriteConfig(R"({"k": "two"})");
    // Within the expiry: the file is not read again.
    ASSERT_EQ(FetchAndWait(service, 3600s), RemoteConfigFetchStatus::Success);
    // The skipped fetch above reported Success too, so that status does not prove new values
    // arrived; the false from Activate does show that nothing was staged.
    EXPECT_FALSE(service.Activate());
    EXPECT_EQ(service.GetString("k"), "one");
    // Expiry zero always fetches.
    ASSERT_EQ(FetchAndWait(service, 0s), RemoteConfigFetchStatus::Success);
    EXPECT_TRUE(service.Activate());
    EXPECT_EQ(service.GetString("k"), "two");
}

TEST_F(RemoteConfigServiceTest, ActivatedValuesSurviveARestart) {
    {
        // The scope destroys this service before the next one is built on the same folder, so
        // "kept" can reach the second object only through the disk.
        RemoteConfigService service(data.Path());
        service.SetConfigFile(WriteConfig(R"({"k": "kept"})"));
        ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
        // Captured by reference, so the get() below has to finish before this scope ends. It waits
        // without draining the dispatcher, so the callback must not depend on main-thread work.
        std::promise<bool> activated;
        service.ActivateAsync([&activated](bool result) { activated.set_value(result); });
        ASSERT_TRUE(activated.get_future().get());
    }
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "remote_config.json"));
    RemoteConfigService restarted(data.Path());
    EXPECT_EQ(restarted.GetString("k"), "kept");
    EXPECT_EQ(restarted.GetValue("k").Source(), RemoteConfigSource::Remote);

    // The same through ReloadFromDisk on one object.
    restarted.SetDefaults({{"d", true}});
    // Reloading drops the defaults along with reading the stored values: "d" was set to true just
    // before and reads as static false afterwards. Code that reloads has to set its defaults
    // again.
    restarted.ReloadFromDisk();
    EXPECT_EQ(restarted.GetString("k"), "kept");
    EXPECT_FALSE(restarted.GetBool("d"));
}

TEST_F(RemoteConfigServiceTest, CorruptStoredValuesStartEmpty) {
    // Written before the service exists because the constructor loads the stored values. The
    // cut-off JSON must count as no values at all, which lets the default for "k" show through.
    std::ofstream(data.Path() / "remote_config.json") << "{\"k\": ";
    RemoteConfigService service(data.Path());
    service.SetDefaults({{"k", std::string("default")}});
    EXPECT_EQ(service.GetString("k"), "default");
}

TEST_F(RemoteConfigServiceTest, FetchesFromTheBackend) {
    PlatformTest::StubHttpServer server(200, R"({"enable_server_analytics": "1", "level": "12"})");
    Engine::BackendAddress::Set(server.BaseUrl());
    RemoteConfigService service(data.Path());
    ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
    service.Activate();
    EXPECT_TRUE(service.GetBool("enable_server_analytics"));
    EXPECT_EQ(service.GetLong("level"), 12);
    // Stops the test before the indexing below if no request came in, and also pins that one fetch
    // sends one request.
    ASSERT_EQ(server.RequestLines().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0], "GET /v1/config/remote HTTP/1.1");
    // The backend serves several games: the request names this one, like every SDK request.
    const std::string head = server.RequestHeads().at(0);
    // The line breaks on both sides make this match a whole header line with exactly that value.
    // The next check is anchored only at the front, so a longer value starting with 1 would match
    // as well.
    EXPECT_NE(head.find("\r\npn: " + Engine::Application::Identifier() + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\np: 1"), std::string::npos) << head;
}

TEST_F(RemoteConfigServiceTest, BackendErrorsFailTheFetch) {
    struct Case {
        int status;
        const char* body;
    };
    // The 500 case carries a valid body, so it fails on the status alone; the two 200 cases fail
    // on the body alone.
    const Case cases[] = {{500, R"({"k": "v"})"}, {404, ""}, {200, "<html>"}, {200, "[]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.body);
        PlatformTest::StubHttpServer server(c.status, c.body);
        Engine::BackendAddress::Set(server.BaseUrl());
        RemoteConfigService service(data.Path());
        EXPECT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Failure);
        EXPECT_FALSE(service.Activate());
    }
    // Nobody listening.
    Engine::BackendAddress::Set("http://127.0.0.1:1");
    RemoteConfigService service(data.Path());
    // A connection that cannot be made still has to end in the callback, or FetchAndWait would run
    // into its deadline.
    EXPECT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Failure);
}

TEST_F(RemoteConfigServiceTest, AFileSourceWinsOverTheBackend) {
    PlatformTest::StubHttpServer server(200, R"({"k": "backend"})");
    Engine::BackendAddress::Set(server.BaseUrl());
    RemoteConfigService service(data.Path());
    service.SetConfigFile(WriteConfig(R"({"k": "file"})"));
    ASSERT_EQ(FetchAndWait(service), RemoteConfigFetchStatus::Success);
    service.Activate();
    EXPECT_EQ(service.GetString("k"), "file");
    // The source is chosen before any request goes out: the backend is not contacted, rather than
    // asked and then ignored.
    EXPECT_TRUE(server.RequestLines().empty());
}

}  // namespace
