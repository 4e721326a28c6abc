// The metrics exposition stays valid and bounded whatever paths clients send.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "tests/server/RawHttp.h"
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using MetricsExpositionTest = ServerTest;

/// promtool's verdict on an exposition ("" when it passes).
std::string PromtoolProblems(const std::string& exposition) {
    auto file = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("metrics");
    {
        // The inner block closes the stream, which flushes the text to disk before promtool opens
        // the file.
        std::ofstream out(file, std::ios::binary);
        out << exposition;
    }
    // Standard error is joined to the pipe so that promtool's complaints become the returned text.
    std::string command = "promtool check metrics < '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    std::filesystem::remove(file);
    // A failure without any output still returns some text, because callers take the empty string
    // as a pass.
    return status == 0 ? "" : output.empty() ? "promtool failed" : output;
}

TEST_F(MetricsExpositionTest, ExpositionPassesPromtoolAfterABurstOfFuzzedPaths) {
    if (!std::filesystem::exists("/usr/bin/promtool")) GTEST_SKIP() << "promtool (Debian package prometheus) missing";
    // A fixed seed sends the same requests on each run, so a failure can be repeated.
    std::mt19937 random(34);
    // Holds the characters that label values must escape, quote and backslash, and a space that
    // splits the request line. Bytes are picked singly, so the two bytes of the last letter can
    // also arrive apart.
    const std::string alphabet = "abz09/{}\"\\%#?=&.-_~:;,'<>|^`$!*()[]@+ \x7f\xc3\xa9";
    const char* methods[] = {"GET", "POST", "PUT", "DELETE", "TRACE", "HEAD", "X\"Y", "OPTIONS"};
    auto ann = Register();
    for (int i = 0; i < 200; ++i) {
        std::string path = "/";
        int length = static_cast<int>(random() % 40);
        for (int c = 0; c < length; ++c) path += alphabet[random() % alphabet.size()];
        // Every third path goes under a real prefix with a number from 0 to 99. If raw paths
        // became labels, these would soon pass the limit of 20 below.
        if (i % 3 == 0) path = "/v3/games/leaderboards/" + std::to_string(random() % 100) + path;
        std::string body = i % 10 == 0 ? std::string(70000, 'x') : "{}";  // a 413 on an unknown path
        std::string request = std::string(methods[random() % std::size(methods)]) + " " + path +
                              " HTTP/1.1\r\nHost: x\r\npn: " + game + "\r\nAuthorization: Bearer " + ann.secret +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                              body;
        RawExchange(server->Port(), request);
    }
    ASSERT_EQ(AddScore(ann, 5).status, 200);
    auto metrics = server->Request("GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_EQ(PromtoolProblems(metrics.body), "") << metrics.body.substr(0, 4000);
    // Route labels: the table's patterns and "other", nothing a client wrote.
    std::set<std::string> labels;
    for (std::size_t at = 0; (at = metrics.body.find("gameserver_requests_total{route=\"", at)) != std::string::npos;) {
        // 33 is the length of the searched text up to and including the opening quote, so the
        // label starts here and the next search moves past this match.
        at += 33;
        labels.insert(metrics.body.substr(at, metrics.body.find('"', at) - at));
    }
    for (const auto& label : labels) EXPECT_TRUE(label == "other" || label.starts_with("/")) << label;
    EXPECT_TRUE(labels.count("other"));
    EXPECT_LE(labels.size(), 20u);
    // The trailing space or brace makes a name match in full, at a sample line, and not as the
    // start of a longer name.
    for (const char* series : {"process_resident_memory_bytes ", "process_open_fds ", "process_start_time_seconds ",
                               "gameserver_build_info{version=", "gameserver_requests_in_flight ",
                               "gameserver_rank_index_rebuilds_total 1", "gameserver_worker_wait_seconds_count "})
        EXPECT_NE(metrics.body.find(series), std::string::npos) << series;
    // One Register and one AddScore were made, so each of these counters stands at 1 despite the
    // burst.
    EXPECT_NE(metrics.body.find("gameserver_registrations_total{game=\"" + game + "\"} 1"), std::string::npos);
    EXPECT_NE(metrics.body.find("gameserver_score_writes_total{game=\"" + game + "\",board=\"7\"} 1"),
              std::string::npos);
}

// Quote and backslash each gain a backslash, and a newline becomes a backslash and an n. This
// direct check comes before the skip, so it runs without promtool too.
TEST(MetricsEscapeTest, LabelValuesAreEscapedPerTheTextFormat) {
    EXPECT_EQ(GameServer::Metrics::EscapeLabel("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
    GameServer::Metrics metrics;
    metrics.CountRequest("/x\"y\\\n", 413, 0.01);
    metrics.CountRegistration("pkg\"\n");
    if (!std::filesystem::exists("/usr/bin/promtool")) GTEST_SKIP() << "promtool missing";
    EXPECT_EQ(PromtoolProblems(metrics.Render()), "");
}

}  // namespace
}  // namespace ServerTests

namespace ServerTests {
namespace {

// A file that cannot be opened yields an empty string, which the caller has to check.
std::string ReadOpsFile(const char* name) {
    std::ifstream in(std::filesystem::path(GAME_SOURCE_DIR) / "docs/ops" / name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OpsFilesTest, AlertRulesPassPromtoolAndBothFilesNameOnlySeriesTheServerExposes) {
    const std::string alerts = ReadOpsFile("alerts.yml");
    // With exceptions off, bad JSON gives a discarded value that is no object, so the ASSERT below
    // reports it.
    const auto dashboard = nlohmann::json::parse(ReadOpsFile("dashboard.json"), nullptr, false);
    ASSERT_FALSE(alerts.empty());
    ASSERT_TRUE(dashboard.is_object() && dashboard.contains("panels"));
    // The whole alerts file is scanned, so a series named in its comments or descriptions must
    // exist as well.
    std::string expressions = alerts;
    for (const auto& panel : dashboard["panels"])
        for (const auto& target : panel.at("targets")) expressions += "\n" + target.at("expr").get<std::string>();
    // Every family the exposition declares, with a histogram's and summary's own series.
    const std::string exposition = GameServer::Metrics().Render();
    std::set<std::string> exposed;
    for (std::size_t at = 0; (at = exposition.find("# TYPE ", at)) != std::string::npos;) {
        at += 7;
        std::string name = exposition.substr(at, exposition.find(' ', at) - at);
        // A TYPE line gives just the family name, while expressions may use the series derived
        // from it, such as a histogram's _bucket.
        for (const char* suffix : {"", "_bucket", "_sum", "_count"}) exposed.insert(name + suffix);
    }
    std::size_t named = 0;
    for (const char* prefix : {"gameserver_", "process_"}) {
        for (std::size_t at = 0; (at = expressions.find(prefix, at)) != std::string::npos;) {
            std::size_t end = at;
            // Takes the full name: rate(gameserver_requests_total[5m]) yields
            // gameserver_requests_total. The cast is needed because isalnum is undefined for
            // negative char values.
            while (end < expressions.size() &&
                   (std::isalnum(static_cast<unsigned char>(expressions[end])) || expressions[end] == '_'))
                ++end;
            std::string name = expressions.substr(at, end - at);
            // A bare prefix, as in a pattern or plain text, names no series.
            if (name != "gameserver_" && name != "process_") {
                EXPECT_TRUE(exposed.count(name)) << name << " is not exposed by the server";
                ++named;
            }
            at = end;
        }
    }
    // Keeps the test from passing when the scan found no names at all.
    EXPECT_GT(named, 0u);
    if (!std::filesystem::exists("/usr/bin/promtool")) GTEST_SKIP() << "promtool missing";
    std::string command = "promtool check rules '" +
                          (std::filesystem::path(GAME_SOURCE_DIR) / "docs/ops/alerts.yml").string() +
                          "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace ServerTests

namespace ServerTests {
namespace {

// With every pooled connection out, requests wait for one, and the metrics say how long.
TEST_F(MetricsExpositionTest, WaitsForAPooledDatabaseConnectionAreCounted) {
    const char* shared = std::getenv("GAMESERVER_TEST_STORAGE");
    if (!shared || !std::string(shared).starts_with("postgres")) GTEST_SKIP() << "the pool is PostgreSQL's";
    auto options = DefaultOptions();
    // One connection for eight workers: registrations that run at once have to queue for it.
    options.extraArgs = {"--pg-pool", "1", "--workers", "8"};
    StartServer(options);
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            for (int j = 0; j < 5; ++j) Post("/v3/games/players", RegistrationBody());
        });
    // All 40 registrations are finished before the metrics are read.
    for (auto& client : clients) client.join();
    const std::string exposition = Get("/metrics").body;
    const auto at = exposition.find("gameserver_storage_pool_wait_seconds_count ");
    ASSERT_NE(at, std::string::npos);
    // Parsing starts right after the name and its space, and atoll stops at the line's end.
    EXPECT_GT(std::atoll(exposition.c_str() + at + std::strlen("gameserver_storage_pool_wait_seconds_count ")), 0);
    EXPECT_EQ(PromtoolProblems(exposition), "");
}

}  // namespace
}  // namespace ServerTests
