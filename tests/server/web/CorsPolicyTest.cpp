/*
 * Checks which web pages may call the game API from another origin. A policy is filled through
 * AddOrigin, and a fixed table of SDK routes says which method each path takes. Preflight combines
 * the two to answer a browser's advance question with 204 or 403, and Decorate adds the grant to
 * the response of the real request. The tests take these steps in that order, first the origins
 * and routes alone, then both kinds of request, with small helpers that build requests and look up
 * response headers.
 */
#include "server/web/CorsPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GameServer {
namespace {

const std::string PAGE = "https://play.example.com";

// Builds the request a browser sends before a cross-origin call. With `headers` empty the header
// is left out altogether, as for a call that needs no extra ones.
HttpRequest Preflight(std::string path, std::string origin, std::string method, std::string headers = "") {
    HttpRequest request;
    request.method = "OPTIONS";
    request.path = std::move(path);
    request.SetHeader("origin", std::move(origin));
    request.SetHeader("access-control-request-method", std::move(method));
    if (!headers.empty()) request.SetHeader("access-control-request-headers", std::move(headers));
    return request;
}

// Names are compared with exact case. The pointer leads into the response's own headers, so it
// must not outlive the response; null means the header is absent.
const std::string* Find(const HttpResponse& response, const std::string& name) {
    for (const auto& [k, v] : response.headers)
        if (k == name) return &v;
    return nullptr;
}

// Allows two origins, so the tests can tell an answer that names the asking origin from one that
// always names the same. EXPECT is used because gtest's ASSERT cannot leave a function that
// returns a value.
CorsPolicy Policy() {
    CorsPolicy policy;
    std::string error;
    EXPECT_TRUE(policy.AddOrigin(PAGE, error)) << error;
    EXPECT_TRUE(policy.AddOrigin("http://127.0.0.1:8081", error)) << error;
    return policy;
}

TEST(CorsPolicyTest, OriginsAreSchemeHostAndPortOnly) {
    // The refused entries each break one rule: a wildcard or "null", another scheme, no host,
    // anything after the host such as a lone slash, path or query, user info, or a port that is
    // not a whole number from 1 to 65535. Upper case in scheme and host is accepted.
    struct Case {
        const char* origin;
        bool accepted;
    } cases[] = {
        {"https://play.example.com", true},
        {"http://127.0.0.1:8081", true},
        {"HTTPS://Play.Example.COM", true},
        {"http://[::1]:8080", true},
        {"*", false},
        {"null", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"https://a.com/", false},
        {"https://a.com/path", false},
        {"https://user@a.com", false},
        {"https://a.com:0", false},
        {"https://a.com:70000", false},
        {"https://a.com:80x", false},
        {"https://a.com?x=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        // A new policy for each case, so no origin accepted earlier can influence the result.
        CorsPolicy policy;
        std::string error;
        EXPECT_EQ(policy.AddOrigin(c.origin, error), c.accepted) << error;
        // A message must be there exactly when the origin is refused.
        EXPECT_EQ(error.empty(), c.accepted);
    }
}

TEST(CorsPolicyTest, EachSdkRouteHasItsOneMethodAndNothingElseIsARoute) {
    // An empty method means the path is no route. Board ids 1 and 12 are accepted and "x" is not,
    // and the last part of a scope path must be a known one: "friends" is a route, "everyone" is
    // not.
    struct Case {
        const char* path;
        const char* method;
    } cases[] = {
        {"/v1/config/remote", "GET"},
        {"/v3/games/players", "POST"},
        {"/v3/games/players/name", "POST"},
        {"/v4/games/services/login", "POST"},
        {"/v4/games/services/logout", "POST"},
        {"/v3/games/facebook/logout", "POST"},
        {"/v4/eventlog/ad", "POST"},
        {"/v4/eventlog/level", "POST"},
        {"/v3/games/leaderboards/1/add", "POST"},
        {"/v3/games/leaderboards/12/update", "POST"},
        {"/v3/games/leaderboards/1/scopes/weekly", "GET"},
        {"/v3/games/leaderboards/1/scopes/weekly/friends", "GET"},
        {"/v3/games/leaderboards/1/scopes/weekly/country", "GET"},
        {"/v3/games/leaderboards/1/scopes/periodically/info", "GET"},
        {"/v3/games/leaderboards/x/add", ""},
        {"/v3/games/leaderboards/1/delete", ""},
        {"/v3/games/leaderboards/1/scopes/weekly/everyone", ""},
        {"/v4/eventlog/other", ""},
        {"/admin/players", ""},
        {"/index.html", ""},
        {"/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Called on the class without a policy, so the routes do not depend on which origins are
        // allowed.
        EXPECT_EQ(CorsPolicy::MethodFor(c.path), c.method);
    }
}

// Each refused case differs from a granted one in a single point, such as port 8082 instead of
// 8081, so a failure names the condition that was not enforced.
TEST(CorsPolicyTest, APreflightIsGrantedOnlyForAnAllowedOriginRouteMethodAndHeaders) {
    const CorsPolicy policy = Policy();
    struct Case {
        const char* what;
        HttpRequest request;
        int status;
    } cases[] = {
        {"registration with the SDK's headers", Preflight("/v3/games/players", PAGE, "POST", "Content-Type, pn, p"),
         204},
        {"event log with the secret", Preflight("/v4/eventlog/level", PAGE, "POST", "authorization,content-type,pn,p"),
         204},
        {"a board's list, no extra headers", Preflight("/v3/games/leaderboards/1/scopes/weekly", PAGE, "GET"), 204},
        {"the other allowed origin", Preflight("/v1/config/remote", "http://127.0.0.1:8081", "GET", "pn"), 204},
        {"another origin", Preflight("/v3/games/players", "https://evil.example.com", "POST", "content-type"), 403},
        {"an allowed origin's other port", Preflight("/v3/games/players", "http://127.0.0.1:8082", "POST"), 403},
        {"the wrong method for the route", Preflight("/v3/games/players", PAGE, "DELETE"), 403},
        {"GET of a POST route", Preflight("/v4/eventlog/ad", PAGE, "GET"), 403},
        {"a header the SDK never sends", Preflight("/v3/games/players", PAGE, "POST", "content-type, x-admin"), 403},
        {"no route of the SDK's", Preflight("/admin/players", PAGE, "GET"), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = policy.Preflight(c.request);
        // Refusals are answered here as well, with 403, and not passed on. ASSERT is needed
        // because the answer is dereferenced next.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, c.status);
        const std::string* origin = Find(*answer, "Access-Control-Allow-Origin");
        if (c.status == 204) {
            ASSERT_NE(origin, nullptr);
            // The grant names the asking origin itself, not "*" and not the whole list.
            EXPECT_EQ(*origin, *c.request.Header("origin"));
            // Only the method asked for is granted, while the allowed headers below are the full
            // constant list, even when the request asked for none.
            EXPECT_EQ(*Find(*answer, "Access-Control-Allow-Methods"),
                      *c.request.Header("access-control-request-method"));
            EXPECT_EQ(*Find(*answer, "Access-Control-Allow-Headers"), CorsPolicy::ALLOWED_HEADERS);
        } else {
            EXPECT_EQ(origin, nullptr) << "a refused preflight carries no grant";
            EXPECT_EQ(Find(*answer, "Access-Control-Allow-Methods"), nullptr);
        }
    }
}

// A preflight needs both the OPTIONS method and Access-Control-Request-Method. Each half of the
// test takes one of them away and expects no answer, which leaves the request to the rest of the
// server.
TEST(CorsPolicyTest, OnlyPreflightsAreAnsweredHere) {
    const CorsPolicy policy = Policy();
    HttpRequest plainOptions;
    plainOptions.method = "OPTIONS";
    plainOptions.path = "/v3/games/players";
    plainOptions.SetHeader("origin", PAGE);
    EXPECT_FALSE(policy.Preflight(plainOptions).has_value()) << "no Access-Control-Request-Method";
    HttpRequest post = Preflight("/v3/games/players", PAGE, "POST");
    // All preflight headers stay in place, so the method is the one thing that differs.
    post.method = "POST";
    EXPECT_FALSE(policy.Preflight(post).has_value());
}

// Covers the real request that follows a preflight: the response gets the grant only if both the
// origin and the route are allowed.
TEST(CorsPolicyTest, AnAllowedOriginsAnswerIsGrantedAndOthersAreNot) {
    const CorsPolicy policy = Policy();
    // Starts from an empty response, so every header found afterwards was added by Decorate. A
    // null origin leaves the header out.
    auto answer = [&](const char* origin, const char* path) {
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        if (origin) request.SetHeader("origin", origin);
        HttpResponse response;
        policy.Decorate(request, response);
        return response;
    };
    const HttpResponse allowed = answer(PAGE.c_str(), "/v3/games/players");
    ASSERT_NE(Find(allowed, "Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*Find(allowed, "Access-Control-Allow-Origin"), PAGE);
    // The response now depends on the Origin header, and a shared cache must not hand one origin's
    // copy to another.
    EXPECT_EQ(*Find(allowed, "Vary"), "Origin");
    EXPECT_EQ(Find(answer("https://evil.example.com", "/v3/games/players"), "Access-Control-Allow-Origin"), nullptr);
    // An allowed origin gains nothing outside the SDK's routes.
    EXPECT_EQ(Find(answer(PAGE.c_str(), "/admin/players"), "Access-Control-Allow-Origin"), nullptr);
    EXPECT_TRUE(answer(nullptr, "/v3/games/players").headers.empty()) << "same-origin requests carry no Origin";
    // Without any --cors-origin nothing changes at all.
    HttpRequest request;
    request.path = "/v3/games/players";
    request.SetHeader("origin", PAGE);
    HttpResponse response;
    // A policy with no origins adds no header at all, not even Vary.
    CorsPolicy().Decorate(request, response);
    EXPECT_TRUE(response.headers.empty());
}

}  // namespace
}  // namespace GameServer
