// What leaves the device, byte for byte: request line, query, headers, body.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/web/BackendAddress.h"
#include "services/network/RestClient.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/support/RawCaptureServer.h"

using ZendrikSDK::Network::OnRequestFinished;
using ZendrikSDK::Network::QueryParams;
using ZendrikSDK::Network::RestClient;

namespace {

class RestClientRequestTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::BackendAddress::Set(server.BaseUrl()); }
    void TearDown() override { Engine::BackendAddress::Set(""); }

    /// Runs one send and returns what the server saw.
    RawCaptureServer::Captured Capture(const std::function<void(OnRequestFinished)>& send) {
        const std::size_t before = server.Requests().size();
        CompletionProbe probe;
        send(probe.Callback());
        EXPECT_TRUE(probe.Wait());
        EXPECT_EQ(probe.Code(), 200) << probe.Message();
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), before + 1);
        return requests.empty() ? RawCaptureServer::Captured{} : requests.back();
    }

    RawCaptureServer server;
};

TEST_F(RestClientRequestTest, GetKeepsQueryInsertionOrderAndCarriesIdentificationHeaders) {
    const auto request = Capture([](OnRequestFinished done) {
        RestClient::SendGetRequest("/v3/leaderboard", QueryParams{{"limit", "10"}, {"aboveCount", "5"}}, done);
    });
    EXPECT_EQ(request.requestLine, "GET /v3/leaderboard?limit=10&aboveCount=5 HTTP/1.1");
    ASSERT_FALSE(Engine::Application::Identifier().empty());
    EXPECT_EQ(request.HeaderValues("pn"), std::vector<std::string>{Engine::Application::Identifier()});
    EXPECT_EQ(request.HeaderValues("p"), std::vector<std::string>{"1"});
    EXPECT_FALSE(request.Header("Content-Type"));
    EXPECT_EQ(request.body, "");
}

TEST_F(RestClientRequestTest, AbsentOrEmptyQueryLeavesTheBarePath) {
    const std::optional<QueryParams> queries[] = {std::nullopt, QueryParams{}};
    for (const auto& query : queries) {
        const auto request =
            Capture([&](OnRequestFinished done) { RestClient::SendGetRequest("/v3/leaderboard", query, done); });
        EXPECT_EQ(request.requestLine, "GET /v3/leaderboard HTTP/1.1");
    }
}

TEST_F(RestClientRequestTest, QueryKeysAndValuesAreFormEncodedFromUtf8) {
    const auto request = Capture([](OnRequestFinished done) {
        RestClient::SendGetRequest("/q",
                                   QueryParams{{"q", "a b"},
                                               {"amp", "x&y=z"},
                                               {"na me", "\xC3\xA9"},  // é
                                               {"plus", "1+1"},
                                               {"pct", "100%"},
                                               {"emoji", "\xF0\x9F\x98\x80"},
                                               {"safe", "A-z_0.9*"},
                                               {"empty", ""}},
                                   done);
    });
    EXPECT_EQ(request.requestLine,
              "GET /q?q=a+b&amp=x%26y%3Dz&na+me=%C3%A9&plus=1%2B1&pct=100%25&emoji=%F0%9F%98%80"
              "&safe=A-z_0.9*&empty= HTTP/1.1");
}

TEST_F(RestClientRequestTest, BodyAndContentTypeOnlyForExactPostOrPutWithNonEmptyJson) {
    const std::string json = R"({"playerId":42,"name":"N"})";
    struct BodyCase {
        const char* name;
        std::function<void(OnRequestFinished)> send;
        std::string requestLine;
        bool carriesBody;
    };
    const BodyCase cases[] = {
        {"POST with json", [&](auto done) { RestClient::SendPostRequest("/b", json, done); }, "POST /b HTTP/1.1", true},
        {"PUT with json", [&](auto done) { RestClient::SendRequest("PUT", "/b", std::nullopt, json, done); },
         "PUT /b HTTP/1.1", true},
        {"POST without body", [](auto done) { RestClient::SendPostRequest("/b", std::nullopt, done); },
         "POST /b HTTP/1.1", false},
        {"POST with empty body", [](auto done) { RestClient::SendPostRequest("/b", "", done); }, "POST /b HTTP/1.1",
         false},
        {"lower-case post", [&](auto done) { RestClient::SendRequest("post", "/b", std::nullopt, json, done); },
         "post /b HTTP/1.1", false},
        {"GET with json", [&](auto done) { RestClient::SendRequest("GET", "/b", std::nullopt, json, done); },
         "GET /b HTTP/1.1", false},
        {"DELETE with json", [&](auto done) { RestClient::SendRequest("DELETE", "/b", std::nullopt, json, done); },
         "DELETE /b HTTP/1.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = Capture(c.send);
        EXPECT_EQ(request.requestLine, c.requestLine);
        EXPECT_EQ(request.HeaderValues("pn").size(), 1u);
        EXPECT_EQ(request.HeaderValues("p"), std::vector<std::string>{"1"});
        if (c.carriesBody) {
            EXPECT_EQ(request.body, json);
            EXPECT_EQ(request.HeaderValues("Content-Type"), std::vector<std::string>{"application/json"});
            EXPECT_EQ(request.Header("Content-Length"), std::to_string(json.size()));
        } else {
            EXPECT_EQ(request.body, "");
            EXPECT_FALSE(request.Header("Content-Type"));
            EXPECT_EQ(request.Header("Content-Length").value_or("0"), "0");
        }
        EXPECT_FALSE(request.Header("Expect"));
    }
}

TEST_F(RestClientRequestTest, PathIsSentExactlyAsGiven) {
    const auto request = Capture(
        [](OnRequestFinished done) { RestClient::SendPostRequest("/v4//eventlog/./ad/", R"([{"a":1}])", done); });
    EXPECT_EQ(request.requestLine, "POST /v4//eventlog/./ad/ HTTP/1.1");
    EXPECT_EQ(request.body, R"([{"a":1}])");
}

}  // namespace
