// Completions against a real HTTP server: outcomes, threads, concurrency, log lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "services/network/RestClient.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UnusedPort.h"

using namespace std::chrono_literals;
using ZendrikSDK::Network::QueryParams;
using ZendrikSDK::Network::RestClient;

namespace {

// Each test gets a fresh fixture, and so a fresh server, fresh flags and empty recordings.
// Handlers that record or signal something run on the server's threads, so the tests read those
// fields under the same mutex. The requests under test use plain paths such as "/ok", which reach
// this server through the backend address set before the test body.
class RestClientResponseTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::BackendAddress::Set(server.BaseUrl()); }
    void TearDown() override {
        // A test that stops at a failed assertion may leave the "/hold" handler waiting. Releasing
        // it first lets the handler finish at once instead of sitting out its 10 s limit while the
        // fixture is torn down.
        Release();
        Engine::BackendAddress::Set("");
    }

    // Called both by the "/release" handler and by TearDown. The flag is not cleared again within
    // a fixture, so a "/hold" request that arrives after the release passes straight through, and
    // a second call does no harm.
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // The predicate is checked before sleeping, so an arrival that came before this call is not
    // missed. Gives false after 10 s without one.
    bool WaitForHeldRequest() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [this] { return holdArrived; });
    }

    // Shared with the server's handler threads; declared before the server so
    // that it outlives them.
    std::mutex mutex;
    // Serves two conditions, holdArrived for the test thread and released for the "/hold" handler.
    // That is why the signals use notify_all: notify_one could wake the waiter whose condition is
    // still false.
    std::condition_variable changed;
    bool holdArrived = false;
    bool released = false;
    std::string lastBody;
    // The request target as sent, still percent-encoded; lastParams holds the same query after the
    // server has decoded it.
    std::string lastTarget;
    std::multimap<std::string, std::string> lastParams;

    // Handlers that answer from the request alone capture nothing. Those that capture this touch
    // shared fields and take the mutex, directly or through Release().
    LocalHttpServer server{[this](httplib::Server& s) {
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        s.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("internal boom", "text/plain");
        });
        s.Get("/teapot", [](const httplib::Request&, httplib::Response& res) {
            res.status = 418;
            res.set_content("{\"error\":\"short and stout\"}", "application/json");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        // The query string chooses the answer: "status=503&after=7" gives a 503 with "Retry-After:
        // 7", and without "after" the header is left out. "status" must be present and numeric,
        // because std::stoi throws otherwise.
        s.Post("/busy", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            if (req.has_param("after")) res.set_header("Retry-After", req.get_param_value("after"));
        });
        s.Post("/refused", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
        s.Post("/v3/games/players", [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
        s.Get("/delay", [](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.get_param_value("ms"))));
            res.set_content("slept " + req.get_param_value("ms"), "text/plain");
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            holdArrived = true;
            changed.notify_all();
            // wait_for gives up the mutex while it sleeps, which lets the "/release" handler take
            // it and set the flag. If nobody releases within 10 s the answer is 504, so a client
            // that sends requests one by one shows up as a wrong status rather than a hang.
            const bool wasReleased = changed.wait_for(lock, 10s, [this] { return released; });
            res.status = wasReleased ? 200 : 504;
            res.set_content("held", "text/plain");
        });
        s.Get("/release", [this](const httplib::Request&, httplib::Response& res) {
            // Release() locks the mutex itself, and std::mutex is not recursive, so this handler
            // must not hold it already.
            Release();
            res.set_content("released", "text/plain");
        });
        s.Get("/params", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastTarget = req.target;
            lastParams = req.params;
            res.set_content("ok", "text/plain");
        });
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastBody = req.body;
            res.set_content(req.body, "application/json");
        });
        s.Post("/v4/games/services/login", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastBody = req.body;
            res.set_content(R"({"playerId":77,"deviceId":"d-1","loginToken":"LT-999-XYZ"})", "application/json");
        });
    }};
};

// A 4xx or 5xx status is still a finished exchange, so the message stays empty and the body is
// passed on. "/missing" has no route, which makes the server produce the 404 by itself.
TEST_F(RestClientResponseTest, AnyHttpAnswerGivesItsStatusAnEmptyMessageAndTheWholeBody) {
    struct AnswerCase {
        const char* path;
        long code;
        const char* body;
    };
    const AnswerCase cases[] = {
        {"/ok", 200, "ok"},  {"/fail", 500, "internal boom"}, {"/teapot", 418, "{\"error\":\"short and stout\"}"},
        {"/empty", 204, ""}, {"/missing", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CompletionProbe probe;
        RestClient::SendGetRequest(c.path, std::nullopt, probe.Callback());
        ASSERT_TRUE(probe.Wait());
        EXPECT_EQ(probe.Code(), c.code);
        EXPECT_EQ(probe.Message(), "");
        if (c.code != 404) {  // the server's own 404 page is not ours to fix
            EXPECT_EQ(probe.Data(), c.body);
        }
    }
}

TEST_F(RestClientResponseTest, RefusedConnectionGivesCodeZeroAndTheTransportError) {
    // Replaces the address given in SetUp with a loopback port where no server answers, so the
    // connection fails before any HTTP status exists. Code 0 is what tells the caller of such a
    // failure.
    Engine::BackendAddress::Set("http://127.0.0.1:" + std::to_string(SdkTest::UnusedPort()));
    LogCapture log;
    CompletionProbe probe;
    RestClient::SendPostRequest("/v4/eventlog/ad", R"({"a":1})", probe.Callback());
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe.Code(), 0);
    EXPECT_FALSE(probe.Message().empty());
    EXPECT_EQ(probe.Data(), "");
    // Comparing with a one-element vector checks two things: the error is logged exactly once, and
    // with the same text that the callback received.
    EXPECT_EQ(log.LinesStartingWith("error message: "), std::vector<std::string>{"error message: " + probe.Message()});
    // Keeps draining for a while after the first completion, so that a second call for the same
    // request would be counted.
    CompletionProbe::PumpFor(100ms);
    EXPECT_EQ(probe.Calls(), 1);
}

TEST_F(RestClientResponseTest, CallbackRunsExactlyOnceAndOnlyWhenTheMainThreadDrains) {
    CompletionProbe probe;
    RestClient::SendGetRequest("/ok", std::nullopt, probe.Callback());
    // Let the transfer finish without draining: the worker must not call back itself.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls the in-flight count instead of pumping, since pumping would deliver the completion
    // this part wants to see held back. The deadline keeps a stuck transfer from blocking the test
    // run.
    while (Engine::WebRequest::InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // The count may reach zero a moment before a worker is quite done. The extra wait gives a
    // direct call from the worker time to show up in Calls().
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.Calls(), 0);

    ASSERT_TRUE(probe.Wait());
    CompletionProbe::PumpFor(100ms);
    EXPECT_EQ(probe.Calls(), 1);
    EXPECT_TRUE(probe.RanOnDrainingThread());
}

TEST_F(RestClientResponseTest, RequestsInFlightTogetherCompleteInTheirOwnOrder) {
    // Slowest first: if requests ran one after another they would finish in send order.
    const int delays[] = {600, 300, 0};
    std::vector<CompletionProbe> probes(3);
    for (int i = 0; i < 3; ++i) {
        RestClient::SendGetRequest("/delay", QueryParams{{"ms", std::to_string(delays[i])}}, probes[i].Callback());
    }
    // All three must be complete before any order is read, because the last to finish is the first
    // one sent.
    ASSERT_TRUE(
        CompletionProbe::PumpUntil([&] { return probes[0].Calls() && probes[1].Calls() && probes[2].Calls(); }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(probes[i].Code(), 200);
        EXPECT_EQ(probes[i].Data(), "slept " + std::to_string(delays[i]));
    }
    // A lower Order() means an earlier completion. The delays are 600, 300 and 0 ms, so the
    // expected finish is probe 2, then 1, then 0, with about 300 ms between neighbours to absorb
    // scheduling noise.
    EXPECT_LT(probes[2].Order(), probes[1].Order());
    EXPECT_LT(probes[1].Order(), probes[0].Order());
}

TEST_F(RestClientResponseTest, AHeldRequestDoesNotStopTheNextOne) {
    // "/hold" answers only after "/release" arrived, so both must be in flight at once.
    CompletionProbe held;
    CompletionProbe release;
    RestClient::SendGetRequest("/hold", std::nullopt, held.Callback());
    // Sending "/release" before the first handler is running would prove nothing, as the flag
    // would already be set when "/hold" arrived. This wait ensures that the first request is being
    // served when the second one starts.
    ASSERT_TRUE(WaitForHeldRequest());
    RestClient::SendGetRequest("/release", std::nullopt, release.Callback());
    ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return held.Calls() && release.Calls(); }));
    EXPECT_EQ(held.Code(), 200);  // 504 had the two not been in flight together
    EXPECT_EQ(release.Code(), 200);
}

TEST_F(RestClientResponseTest, EncodedQueryPairsArriveIntactAtARealServer) {
    // Values that break when sent raw: "a&b=c" would split into filter=a and b=c, and the plus in
    // "1+1" would be decoded as a space. The city holds the two UTF-8 bytes of a u with umlaut.
    const QueryParams params{{"name", "Ann Lee"}, {"filter", "a&b=c"}, {"city", "Z\xC3\xBCrich"}, {"sum", "1+1"}};
    CompletionProbe probe;
    RestClient::SendGetRequest("/params", params, probe.Callback());
    ASSERT_TRUE(probe.Wait());
    std::lock_guard lock(mutex);
    // A multimap sorts by key, so this compares the decoded names and values but says nothing of
    // the order they were sent in; the raw target is searched for that.
    EXPECT_EQ(lastParams, (std::multimap<std::string, std::string>(params.begin(), params.end())));
    // The first pair must start right after the question mark. Sorted by key, "city" would come
    // first and stand before "filter", so this check and the next show that the caller's order is
    // kept.
    EXPECT_EQ(lastTarget.find("name="), lastTarget.find('?') + 1) << lastTarget;
    EXPECT_LT(lastTarget.find("filter="), lastTarget.find("city=")) << lastTarget;
}

TEST_F(RestClientResponseTest, LogLinesFollowEachStep) {
    LogCapture log;
    CompletionProbe probe;
    RestClient::SendGetRequest("/ok", QueryParams{{"x", "1"}}, probe.Callback());
    ASSERT_TRUE(probe.Wait());
    const std::pair<std::string, std::string> expected[] = {
        {"rest request url: ", "rest request url: /ok?x=1"},
        {"Request Header ", "Request Header pn: " + Engine::Application::Identifier() + " p: 1"},
        {"http response code: ", "http response code: 200"},
        {"error message: ", "error message: "},
        {"str response: ", "str response: ok"},
    };
    // Each prefix must match exactly one line, so a step logged twice fails as well as one not
    // logged. On success the "error message: " line is still written, with nothing after the
    // prefix.
    for (const auto& [prefix, line] : expected) {
        EXPECT_EQ(log.LinesStartingWith(prefix), std::vector<std::string>{line}) << log.All();
    }
    // A GET has no body to log. The POST further down then gives the first and only such line in
    // this capture.
    EXPECT_TRUE(log.LinesStartingWith("Post body: ").empty());

    const std::string body = R"({ "level": 3, "mode": "Draw" })";
    CompletionProbe posted;
    RestClient::SendPostRequest("/echo", body, posted.Callback());
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(log.LinesStartingWith("Post body: "), std::vector<std::string>{"Post body: " + body});
}

TEST_F(RestClientResponseTest, TokensAreHiddenInTheLogButSentAndReturnedUnchanged) {
    const std::string body = R"({"authSource":"google","authId":"g-77","authToken":"ya29.SECRET","name":"N",)"
                             R"("playerId":42,"deviceId":"d-1","advertisingId":""})";
    LogCapture log;
    CompletionProbe probe;
    RestClient::SendPostRequest("/v4/games/services/login", body, probe.Callback());
    ASSERT_TRUE(probe.Wait());
    {
        // The handler stored the body on a server thread, hence the lock. Equality with the
        // original text shows that masking works on the log's copy and not on what is sent.
        std::lock_guard lock(mutex);
        EXPECT_EQ(lastBody, body);
    }
    EXPECT_NE(probe.Data().find("LT-999-XYZ"), std::string::npos);

    const auto posted = log.LinesStartingWith("Post body: ");
    ASSERT_EQ(posted.size(), 1u);
    // The token's value has to be gone while neighbouring fields such as authId and playerId stay
    // readable, so dropping the whole body would fail the checks that follow.
    EXPECT_EQ(posted[0].find("ya29.SECRET"), std::string::npos) << posted[0];
    EXPECT_NE(posted[0].find(R"("authId":"g-77")"), std::string::npos) << posted[0];
    EXPECT_NE(posted[0].find(R"("playerId":42)"), std::string::npos) << posted[0];
    const auto response = log.LinesStartingWith("str response: ");
    ASSERT_EQ(response.size(), 1u);
    EXPECT_EQ(response[0].find("LT-999-XYZ"), std::string::npos) << response[0];
    EXPECT_NE(response[0].find(R"("playerId":77)"), std::string::npos) << response[0];
    // Searches the complete log, not just the body line, in case the token slipped out through
    // some other message.
    EXPECT_EQ(log.All().find("SECRET"), std::string::npos);

    // Text that is not JSON but names a secret is kept out of the log entirely.
    CompletionProbe raw;
    RestClient::SendPostRequest("/echo", "user=a&password=hunter2", raw.Callback());
    ASSERT_TRUE(raw.Wait());
    // The server echoes the text, so the secret passes through the log twice, once as request and
    // once as response. The caller still gets it whole.
    EXPECT_EQ(raw.Data(), "user=a&password=hunter2");
    EXPECT_EQ(log.All().find("hunter2"), std::string::npos) << log.All();
}

TEST_F(RestClientResponseTest, ATimedOutRequestAnswersLikeATransportFailureAndLaterOnesStillGo) {
    // The limits are static state of the client and would carry over into later tests, so the
    // current ones are saved here and put back at the end.
    const RestClient::Timeouts previous = RestClient::CurrentTimeouts();
    RestClient::SetTimeouts({1000, 300});
    CompletionProbe slow;
    RestClient::SendGetRequest("/delay", QueryParams{{"ms", "3000"}}, slow.Callback());
    ASSERT_TRUE(slow.Wait());
    EXPECT_EQ(slow.Code(), 0);
    // The caller sees the same shape as for a refused connection, code 0 with a message and no
    // data; the message text is what tells a timeout apart.
    EXPECT_NE(slow.Message().find("timed out"), std::string::npos) << slow.Message();
    EXPECT_EQ(slow.Data(), "");
    CompletionProbe quick;
    // Sent while the server may still be sleeping for the abandoned request, under the same short
    // limits. A 10 ms answer fits within them.
    RestClient::SendGetRequest("/delay", QueryParams{{"ms", "10"}}, quick.Callback());
    ASSERT_TRUE(quick.Wait());
    EXPECT_EQ(quick.Code(), 200);
    EXPECT_EQ(quick.Data(), "slept 10");

    // A request's own total limit replaces the client's.
    std::optional<RestClient::Reply> reply;
    RestClient::SendPostForReply("/busy?status=200", "{}", 5000L, [&](RestClient::Reply r) { reply = std::move(r); });
    ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->statusCode, 200);
    RestClient::SetTimeouts(previous);
}

TEST_F(RestClientResponseTest, RetryAfterReachesTheCallerInSeconds) {
    struct Case {
        const char* query;
        long status;
        std::optional<double> seconds;
    };
    // A whole, non-negative number of seconds is taken over, so "7" becomes 7.0. A missing header,
    // a date or a negative number gives nullopt, while the status is passed on in all cases.
    const Case cases[] = {
        {"status=503&after=7", 503, 7.0},
        {"status=429&after=120", 429, 120.0},
        {"status=503", 503, std::nullopt},
        {"status=503&after=Wed,+21+Oct+2015+07:28:00+GMT", 503, std::nullopt},  // a date: not taken
        {"status=503&after=-3", 503, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::optional<RestClient::Reply> reply;
        RestClient::SendPostForReply(std::string("/busy?") + c.query, "{}", std::nullopt,
                                     [&](RestClient::Reply r) { reply = std::move(r); });
        ASSERT_TRUE(CompletionProbe::PumpUntil([&] { return reply.has_value(); }));
        EXPECT_EQ(reply->statusCode, c.status);
        EXPECT_EQ(reply->retryAfterSeconds, c.seconds);
    }
    // Spaces around the number are accepted, but an empty text and a fraction are not.
    EXPECT_EQ(RestClient::ParseRetryAfter(" 30 "), 30.0);
    EXPECT_EQ(RestClient::ParseRetryAfter(""), std::nullopt);
    EXPECT_EQ(RestClient::ParseRetryAfter("1.5"), std::nullopt);
}

// The identity's owner hears of a 401 to a request that needs the proof,
// before the request's own caller; not of one to the requests that hand out a proof.
TEST_F(RestClientResponseTest, A401ToAProvedRequestIsToldToTheListenerFirst) {
    // One list for listener and callers, so that their relative order can be compared at the end.
    std::vector<std::string> heard;
    RestClient::SetUnauthorizedListener([&](const std::string& path) { heard.push_back("listener " + path); });
    for (const char* path : {"/refused", "/v3/games/players"}) {
        CompletionProbe probe;
        RestClient::SendPostRequest(path, "{}",
                                    [&, callback = probe.Callback()](long code, std::string m, std::string d) {
                                        heard.push_back("caller " + std::to_string(code));
                                        callback(code, std::move(m), std::move(d));
                                    });
        ASSERT_TRUE(probe.Wait());
    }
    // The listener holds a reference to the local "heard", so it has to be removed before this
    // function returns.
    RestClient::SetUnauthorizedListener(nullptr);
    // "/refused" gives two entries, the listener's before the caller's. "/v3/games/players" gives
    // just the caller's, though the server answered 401 there too.
    EXPECT_EQ(heard, (std::vector<std::string>{"listener /refused", "caller 401", "caller 401"}));
}

}  // namespace
