// The option table (command line and config file refuse the same values)
// and the route table (matching, labels), with the docs drawn from both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/api/GameServerApp.h"
#include "server/core/OptionTable.h"

namespace GameServer {
namespace {

// Outcome of one parse: options is empty when the input was refused, and err holds what was
// written to the error stream.
struct Parsed {
    std::optional<ServerOptions> options;
    std::string err;
};

Parsed FromCommandLine(std::vector<std::string> args) {
    // argv[0] is the program name by convention, so the arguments proper begin at index 1.
    args.insert(args.begin(), "gameserver");
    std::vector<const char*> argv;
    // The pointers lead into args, so they are taken after the insert above, which may move the
    // strings. args outlives the parse as a parameter of this function.
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    auto result = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {std::move(result.options), err.str()};
}

// Writes config to a temporary file and passes it with --config, so values from a file enter
// through the same ParseCommandLine call as typed ones. args follow the --config pair and let a
// test mix both sources.
Parsed FromConfig(const nlohmann::json& config, std::vector<std::string> args = {}) {
    // The process id keeps test processes that run side by side from using the same file.
    auto file = std::filesystem::temp_directory_path() /
                ("tables-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".json");
    // The unnamed stream is flushed and closed by the end of this statement; a named one would
    // still be open, perhaps unflushed, during the parse.
    std::ofstream(file) << config.dump();
    args.insert(args.begin(), {"--config", file.string()});
    auto parsed = FromCommandLine(args);
    std::filesystem::remove(file);
    return parsed;
}

TEST(OptionTableTest, CommandLineAndConfigFileRefuseTheSameValues) {
    // One bad value written both ways.
    struct Case {
        std::vector<std::string> args;
        nlohmann::json config;
        std::string why;  ///< a piece of the command line's message
    };
    // In these nested braces a list whose elements are pairs starting with a string becomes a JSON
    // object, and other lists become arrays: {{"port", 70000}} is an object, {"x"} an array of one
    // string. A board is number:periodSeconds on the command line, so 1:-5 stands for number 1
    // with periodSeconds -5.
    const std::vector<Case> cases = {
        {{"--game", "g", "--board", "1:0"},
         {{"games", {{{"packageId", "g"}, {"boards", {{{"number", 1}, {"periodSeconds", 0}}}}}}}},
         "period"},
        {{"--game", "g", "--board", "1:-5"},
         {{"games", {{{"packageId", "g"}, {"boards", {{{"number", 1}, {"periodSeconds", -5}}}}}}}},
         "period"},
        {{"--game", "g", "--board", "x"}, {{"games", {{{"packageId", "g"}, {"boards", {"x"}}}}}}, "integer"},
        {{"--game", "g", "--board", "-1"}, {{"games", {{{"packageId", "g"}, {"boards", {-1}}}}}}, "between"},
        {{"--port", "70000"}, {{"port", 70000}}, "between"},
        {{"--port", "-1"}, {{"port", -1}}, "between"},
        {{"--port", "80x"}, {{"port", "80x"}}, "integer"},
        {{"--max-body", "0"}, {{"maxBody", 0}}, "between"},
        {{"--threads", "-2"}, {{"threads", -2}}, "between"},
        {{"--log-level", "loud"}, {{"logLevel", "loud"}}, "one of"},
        {{"--auth", "maybe"}, {{"auth", "maybe"}}, "required or optional"},
        {{"--rate-player", "-1"}, {{"ratePlayer", -1}}, "between"},
        {{"--max-inflight-body", "0"}, {{"maxInflightBody", 0}}, "between"},
        {{"--provider-verifier", "trusting"}, {{"providerVerifier", "trusting"}}, "one of"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Joined for the failure messages, which would otherwise not tell the cases apart.
        for (const auto& arg : c.args) shown += arg + " ";
        auto cli = FromCommandLine(c.args);
        EXPECT_FALSE(cli.options) << shown;
        // Checked for the command line alone; the config form has to be refused, but its wording
        // is left open.
        EXPECT_NE(cli.err.find(c.why), std::string::npos) << shown << ": " << cli.err;
        EXPECT_FALSE(FromConfig(c.config).options) << c.config.dump();
    }
}

TEST(OptionTableTest, BothWaysReadTheSameOptionsAndTheCommandLineWins) {
    // --board and --trusted-proxy are given twice and must add to a list, not replace the value
    // before.
    auto cli = FromCommandLine({"--game", "g", "--board", "3", "--board", "4:3600", "--port", "0", "--no-access-log",
                                "--trusted-proxy", "10.0.0.1", "--trusted-proxy", "10.0.0.2", "--auth", "optional"});
    // Fatal, as the loop below dereferences both results.
    ASSERT_TRUE(cli.options) << cli.err;
    auto file =
        FromConfig({{"games", {{{"packageId", "g"}, {"boards", {3, {{"number", 4}, {"periodSeconds", 3600}}}}}}},
                    {"port", 0},
                    {"accessLog", false},
                    {"trustedProxies", nlohmann::json::array({"10.0.0.1", "10.0.0.2"})},
                    {"auth", "optional"}});
    ASSERT_TRUE(file.options) << file.err;
    // The same checks run on both results, so a value that is read differently from one source
    // fails for that source.
    for (const auto* options : {&*cli.options, &*file.options}) {
        ASSERT_EQ(options->games.size(), 1u);
        ASSERT_EQ(options->games[0].boards.size(), 2u);
        EXPECT_EQ(options->games[0].boards[0].number, 3);
        // Board 3 was given without a period and must carry the default, taken from BoardOptions
        // so that a changed default does not break the test.
        EXPECT_EQ(options->games[0].boards[0].periodSeconds, BoardOptions{}.periodSeconds);
        EXPECT_EQ(options->games[0].boards[1].number, 4);
        EXPECT_EQ(options->games[0].boards[1].periodSeconds, 3600);
        // 0 is a valid port, unlike -1 and 70000 in the test above, and must come through as
        // given.
        EXPECT_EQ(options->port, 0);
        EXPECT_FALSE(options->accessLog);
        EXPECT_FALSE(options->authRequired);
        EXPECT_EQ(options->trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    }
    // The command line wins over the file; its --board goes to its own --game only.
    auto both = FromConfig({{"port", 1234}, {"games", {{{"packageId", "f"}, {"boards", {1}}}}}},
                           {"--port", "99", "--game", "g", "--board", "2"});
    ASSERT_TRUE(both.options) << both.err;
    // A single value is replaced: 99 from the command line beats 1234 from the file.
    EXPECT_EQ(both.options->port, 99);
    // Games add up instead: f from the file comes first, then g from the command line.
    ASSERT_EQ(both.options->games.size(), 2u);
    // f keeps just its own board 1; board 2 went to g.
    EXPECT_EQ(both.options->games[0].boards.size(), 1u);
    EXPECT_EQ(both.options->games[1].boards.at(0).number, 2);
}

TEST(RouteTableTest, MatchesPatternsAndNamesEverythingElseOther) {
    const auto& routes = GameServerApp::Routes();
    // label is what the match reports: the pattern with its placeholders, or "other" for an
    // unknown path. params holds the text found at the placeholders, from left to right.
    struct Case {
        const char* method;
        const char* path;
        const char* label;
        bool allowed;
        std::vector<std::string> params;
    };
    // A known path with a wrong method, such as DELETE /healthz, keeps its label but is not
    // allowed; an unknown path gets "other". The periodically/info path yields 7 alone, because
    // periodically is a fixed part of that pattern, while the country path yields both 7 and
    // lifetime. An empty segment, a trailing slash, an empty path and a missing first slash match
    // nothing.
    const std::vector<Case> cases = {
        {"GET", "/healthz", "/healthz", true, {}},
        {"HEAD", "/metrics", "/metrics", true, {}},
        {"DELETE", "/healthz", "/healthz", false, {}},
        {"TRACE", "/metrics", "/metrics", false, {}},
        {"POST", "/v3/games/leaderboards/7/add", "/v3/games/leaderboards/{id}/add", true, {"7"}},
        {"GET",
         "/v3/games/leaderboards/7/scopes/monthly",
         "/v3/games/leaderboards/{id}/scopes/{scope}",
         true,
         {"7", "monthly"}},
        {"GET",
         "/v3/games/leaderboards/7/scopes/periodically/info",
         "/v3/games/leaderboards/{id}/scopes/periodically/info",
         true,
         {"7"}},
        {"GET",
         "/v3/games/leaderboards/7/scopes/lifetime/country",
         "/v3/games/leaderboards/{id}/scopes/{scope}/country",
         true,
         {"7", "lifetime"}},
        {"POST", "/v4/eventlog/level", "/v4/eventlog/level", true, {}},
        {"POST", "/v4/eventlog/other", "other", false, {}},
        {"POST", "/x\"y", "other", false, {}},
        {"GET", "/v3/games/leaderboards//scopes/lifetime", "other", false, {}},
        {"GET", "/healthz/", "other", false, {}},
        {"GET", "", "other", false, {}},
        {"GET", "healthz", "other", false, {}},
    };
    for (const auto& c : cases) {
        auto match = routes.Match(c.method, c.path);
        EXPECT_EQ(match.Label(), c.label) << c.method << " " << c.path;
        EXPECT_EQ(match.methodAllowed, c.allowed) << c.method << " " << c.path;
        // Parameters count only for an allowed match; what a refused one holds is left open.
        if (c.allowed) {
            EXPECT_EQ(match.params, c.params) << c.path;
        }
    }
}

// Cuts one generated table out of docs/server.md. The begin marker includes its line break, so the
// result starts on the line below it and runs up to the end marker, with the last line break kept.
// If a marker is absent, or the file cannot be read, the returned message equals no table and
// names the section in the failure.
std::string DocSection(const std::string& name) {
    std::ifstream in(std::filesystem::path(GAME_SOURCE_DIR) / "docs/server.md");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string begin = "<!-- " + name + ": begin (gameserver --list-" + name + ") -->\n";
    std::string end = "<!-- " + name + ": end -->";
    auto from = text.find(begin);
    auto to = text.find(end);
    if (from == std::string::npos || to == std::string::npos) return "missing section " + name;
    return text.substr(from + begin.size(), to - from - begin.size());
}

TEST(TablesTest, DocsListTheRoutesAndOptionsOfTheTables) {
    // Compared to the character, so a stray blank line next to a marker fails too.
    EXPECT_EQ(DocSection("routes"), GameServerApp::RouteTableMarkdown())
        << "docs/server.md: paste the output of gameserver --list-routes";
    EXPECT_EQ(DocSection("options"), OptionTableMarkdown())
        << "docs/server.md: paste the output of gameserver --list-options";
}

}  // namespace
}  // namespace GameServer
