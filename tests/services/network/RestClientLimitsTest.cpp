// Replies that end early, grow without bound or nest deeply, and base addresses
// that must not be used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "services/network/RestClient.h"
#include "tests/services/network/BackendSettingsSandbox.h"
#include "tests/services/network/CompletionProbe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RawCaptureServer.h"

using ZendrikSDK::Network::RestClient;

namespace {

std::string Nested(std::size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

class RestClientLimitsTest : public ::testing::Test {
protected:
    void TearDown() override {
        Engine::BackendAddress::Set("");
        Engine::WebRequest::SetMaxResponseBytes(Engine::WebRequest::DEFAULT_MAX_RESPONSE_BYTES);
    }

    LocalHttpServer server{[](httplib::Server& s) {
        // ?bytes=N, sent with its length, or in chunks with no length at all.
        s.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("bytes")), 'x'), "text/plain");
        });
        s.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.get_param_value("bytes"));
            res.set_chunked_content_provider("text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                const std::string chunk(std::min<std::size_t>(64 * 1024, total - offset), 'y');
                return sink.write(chunk.data(), chunk.size());
            });
        });
    }};
};

TEST_F(RestClientLimitsTest, ConnectionClosedMidBodyIsAFailureWhateverTheStatusLineSaid) {
    RawCaptureServer cut("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n{\"playerId\":4");
    Engine::BackendAddress::Set(cut.BaseUrl());
    LogCapture log;
    CompletionProbe probe;
    RestClient::SendGetRequest("/v4/games/services/login", std::nullopt, probe.Callback());
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe.Code(), 0);
    EXPECT_FALSE(probe.Message().empty());
    EXPECT_EQ(probe.Data(), "");
    EXPECT_EQ(log.LinesStartingWith("http response code: "), std::vector<std::string>{"http response code: 0"});
}

TEST_F(RestClientLimitsTest, BodiesOverTheLimitFailAndTheLogCarriesOnlyTheirStart) {
    Engine::BackendAddress::Set(server.BaseUrl());
    struct Case {
        const char* path;
        std::size_t limit;
        std::size_t bytes;
        bool fits;
    };
    constexpr std::size_t DEFAULT_LIMIT = Engine::WebRequest::DEFAULT_MAX_RESPONSE_BYTES;
    const Case cases[] = {
        {"/sized", DEFAULT_LIMIT, DEFAULT_LIMIT, true},        {"/sized", DEFAULT_LIMIT, DEFAULT_LIMIT + 1, false},
        {"/chunked", DEFAULT_LIMIT, 3 * DEFAULT_LIMIT, false},  // no length given: cut while reading
        {"/sized", 100 * 1024, 100 * 1024 + 1, false},         {"/chunked", 100 * 1024, 100 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.bytes) + " of " + std::to_string(c.limit));
        Engine::WebRequest::SetMaxResponseBytes(c.limit);
        LogCapture log;
        CompletionProbe probe;
        RestClient::SendGetRequest(c.path, ZendrikSDK::Network::QueryParams{{"bytes", std::to_string(c.bytes)}},
                                   probe.Callback());
        ASSERT_TRUE(probe.Wait(std::chrono::seconds(30)));
        if (c.fits) {
            EXPECT_EQ(probe.Code(), 200);
            EXPECT_EQ(probe.Data().size(), c.bytes);
        } else {
            EXPECT_EQ(probe.Code(), 0);
            EXPECT_NE(probe.Message().find("larger than the limit of " + std::to_string(c.limit)), std::string::npos)
                << probe.Message();
            EXPECT_EQ(probe.Data(), "");
        }
        const auto lines = log.LinesStartingWith("str response: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_LE(lines[0].size(), 4200u);
        if (c.fits) {
            EXPECT_NE(lines[0].find("<cut: " + std::to_string(c.bytes) + " bytes in all>"), std::string::npos);
        }
    }
}

TEST_F(RestClientLimitsTest, DeepRepliesNamingATokenAreHiddenWithoutWalkingThem) {
    const std::string deep[] = {
        "{\"token\":\"T-1\",\"rest\":" + Nested(200000, "") + "}",
        "{\"loginToken\":\"T-2\",\"rest\":" + Nested(20000, "{\"authToken\":\"T-3\"}") + "}",
        Nested(129, "{\"password\":\"T-4\"}"),
    };
    for (const std::string& body : deep) {
        const std::string shown = RestClient::BodyForLog(body);
        EXPECT_EQ(shown.find("T-"), std::string::npos) << shown.substr(0, 200);
        EXPECT_NE(shown.find("not shown"), std::string::npos) << shown.substr(0, 200);
    }
    // Within the limit the secret is still redacted and the rest kept.
    const std::string shallow = RestClient::BodyForLog(Nested(100, "{\"token\":\"T-5\",\"level\":3}"));
    EXPECT_EQ(shallow.find("T-5"), std::string::npos);
    EXPECT_NE(shallow.find("\"level\":3"), std::string::npos);
}

TEST(BackendAddressSafetyTest, SpacesControlCharactersAndCredentialsAreRefusedWithoutEchoingSecrets) {
    struct Case {
        const char* value;
        const char* reason;
    };
    const Case cases[] = {
        {"http://user:hunter2@backend.example", "user name or password"},
        {"https://hunter2@backend.example/v4", "user name or password"},
        {"http://back end.example", "space or a control character"},
        {"http://backend.example/a b", "space or a control character"},
        {"http://backend.example\x01:80", "space or a control character"},
        {"http://backend.example\t/x", "space or a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BackendSettingsSandbox sandbox;
        BackendSettingsSandbox::SetEnvironment(std::nullopt);
        Engine::BackendAddress::Reload();
        LogCapture log;
        Engine::BackendAddress::Set(c.value);
        EXPECT_EQ(Engine::BackendAddress::Get(), "");
        EXPECT_NE(log.All().find(c.reason), std::string::npos) << log.All();
        EXPECT_EQ(log.All().find("hunter2"), std::string::npos) << log.All();
        EXPECT_EQ(log.All().find('\x01'), std::string::npos);
    }
    // A clean address with a path and port still works, user-looking text after the host included.
    Engine::BackendAddress::Set("https://backend.example:8443/api?who=a@b");
    EXPECT_EQ(Engine::BackendAddress::Get(), "https://backend.example:8443/api?who=a@b");
    Engine::BackendAddress::Set("");
}

}  // namespace
