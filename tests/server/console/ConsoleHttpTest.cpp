// The operator console over HTTP, against the real gameserver: its own
// listener, log-in and sessions, roles on every route, CSRF, the log-in
// limit, the audit of every action, remote config reaching a client, and a
// player's export and deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/console/PanelRoute.h"
#include "server/core/Crypto.h"
#include "server/storage/StorageFactory.h"
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using Json = nlohmann::json;

/// The session token of a Set-Cookie header ("console_session=<64 hex>; ..."), else "".
std::string SessionToken(const std::string& setCookie) {
    // The token is taken by position: 16 characters of prefix, 64 of token, then the ';' that
    // starts the attributes. The cookie sent at log-out, "console_session=; Path=/admin; ...", is
    // too short for that and gives "".
    const std::string prefix = "console_session=";
    // The length is checked first: at least 81 characters must be there, or the index 80 read
    // below would lie outside the string.
    if (!setCookie.starts_with(prefix) || setCookie.size() < prefix.size() + 65) return {};
    const std::string token = setCookie.substr(prefix.size(), 64);
    // Lower-case hex is required, and the ';' right behind it rules out a longer token of which
    // the first 64 characters happen to fit.
    if (token.find_first_not_of("0123456789abcdef") != std::string::npos || setCookie[prefix.size() + 64] != ';')
        return {};
    return token;
}

/// A logged-in operator as the browser holds them.
struct ConsoleLogin {
    std::string name;
    std::string cookie;  ///< the session token
    // Comes from the body of the log-in answer, not from a cookie. It belongs to this one session
    // and goes back in the X-CSRF-Token header.
    std::string csrf;
};

// Runs a server with the admin listener on for each test. The helpers build on one another:
// CreateOperator gets a password from the admin tool, LogIn trades it for a ConsoleLogin, Api
// sends requests as that operator, and AuditRows and RemoteConfig show what came of them in the
// table and at the client.
class ConsoleHttpTest : public ServerTest {
protected:
    // The folder served through --admin-files. It must be declared before use in SetUp and is
    // removed again by TearDown.
    std::filesystem::path page = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("page");
    /// Operators of this test (a shared database holds other tests' too).
    std::string tag = GameServerProcess::UniqueGameId("").substr(6);
    // The storage's numeric id of this test's game, looked up by StartConsole. It is 0 until the
    // server has started.
    std::int64_t gameId = 0;

    void SetUp() override {
        std::filesystem::create_directories(page);
        // The temporary stream closes at the end of the statement, so the page is fully written
        // before the server starts.
        std::ofstream(page / "index.html") << "<!doctype html><title>Operator console</title>";
        StartConsole({});
    }
    void TearDown() override { std::filesystem::remove_all(page); }

    // Starts the server with the console on, or restarts it with further arguments. A test that
    // restarts makes its operators after this call, so it does not lean on sessions from the
    // earlier run.
    void StartConsole(std::vector<std::string> extra) {
        // A second call within a test finds the server of SetUp still running; it has to stop
        // before another takes its place.
        if (server) server->Stop();
        auto options = DefaultOptions();
        options.adminListen = true;
        options.extraArgs = {"--admin-files", page.string()};
        options.extraArgs.insert(options.extraArgs.end(), extra.begin(), extra.end());
        StartServer(options);
        auto storage = Storage();
        // The result is dereferenced unchecked, so the game must be in the storage by the time
        // StartServer returns.
        gameId = storage->FindGame(game)->id;
    }
    // Opens the storage the running server uses, by the same URL and data folder, anew at each
    // call. Tests use it to look behind the HTTP answers and to change rows directly.
    std::unique_ptr<GameServer::Storage> Storage() const {
        return GameServer::OpenStorage(server->StorageUrl(), server->DataDir());
    }

    // The tag goes at the end because AuditRows and the audit page test recognise this test's rows
    // by that ending.
    std::string Name(const std::string& base) const { return base + "-" + tag; }
    /// Creates the operator with the admin tool; their one-time password.
    std::string CreateOperator(const std::string& name, const std::string& role) const {
        std::string out;
        // EXPECT, not ASSERT: a gtest ASSERT returns without a value and so cannot stand in a
        // function that returns one. A failure is recorded and the test runs on.
        EXPECT_EQ(server->Admin({"create-operator", name, "--role", role}, &out), 0) << name;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        // Checked after the line ends are stripped, so the 20 characters are the password itself.
        EXPECT_EQ(out.size(), 20u) << out;
        return out;
    }
    // Hands back the raw answer and expects nothing, for the tests in which the log-in should fail
    // with 401 or 429.
    HttpAnswer LogInAnswer(const std::string& name, const std::string& password) const {
        return server->AdminRequest("POST", "/admin/api/login", Json{{"name", name}, {"password", password}}.dump());
    }
    // For log-ins that must succeed. On failure it records the error and still returns a login,
    // with an empty cookie or token, so later requests fail as well.
    ConsoleLogin LogIn(const std::string& name, const std::string& password) const {
        auto answer = LogInAnswer(name, password);
        EXPECT_EQ(answer.status, 200) << answer.body;
        ConsoleLogin login{name, "", ""};
        login.cookie = SessionToken(answer.headers["set-cookie"]);
        EXPECT_FALSE(login.cookie.empty()) << answer.headers["set-cookie"];
        // An error answer need not hold "csrf", and at() throws for a missing key, so the body is
        // read after a 200 alone.
        if (answer.status == 200) login.csrf = Json::parse(answer.body).at("csrf");
        return login;
    }
    // Creates the operator under this test's tagged name and logs in at once, which leaves two
    // audit rows: operator-create by the tool and login by the operator.
    ConsoleLogin NewOperator(const std::string& base, const std::string& role) const {
        const std::string name = Name(base);
        return LogIn(name, CreateOperator(name, role));
    }
    // Sends a console request as the given operator. The last argument has three cases: left out,
    // the session's own CSRF token is sent; an empty string sends no header; other text is sent as
    // it stands.
    HttpAnswer Api(const std::string& method, const std::string& path, const ConsoleLogin& who,
                   const std::string& body = "", std::optional<std::string> csrf = std::nullopt) const {
        // The unrelated cookie in front makes the server pick its own out of a list, as it must
        // with a real browser.
        std::vector<std::string> headers = {"Cookie: theme=dark; console_session=" + who.cookie};
        const std::string token = csrf.value_or(who.csrf);
        if (!token.empty()) headers.push_back("X-CSRF-Token: " + token);
        return server->AdminRequest(method, "/admin/api/" + path, body, headers);
    }
    /// This test's audit entries, newest first, read from the table (a shared
    /// database holds other tests' too: ours name this test's operators or game).
    std::vector<Json> AuditRows(const std::string& action = "") const {
        // The column numbers used below follow this SELECT: 0 is operator, 2 game_id, 3 target, 4
        // and 5 the values, 7 address. Changing the order here means changing them too.
        auto rows = Storage()->Query(
            "SELECT operator, action, game_id, target, old_value, new_value, outcome, address FROM audit_log "
            "ORDER BY id DESC");
        std::vector<Json> out;
        for (std::size_t i = 0; i < rows.rows.size(); ++i) {
            if (!action.empty() && rows.Text(i, 1) != action) continue;
            // Three ways to belong to this test. The target is needed for rows written by the
            // admin tool, whose operator is "gameserver-admin", and the game for rows whose target
            // is a key or a player.
            const bool ours = rows.Text(i, 0).ends_with(tag) || rows.Text(i, 3).ends_with(tag) ||
                              (!rows.IsNull(i, 2) && rows.Int(i, 2) == gameId);
            if (!ours) continue;
            // Keeps NULL apart from an empty string, so a test can tell "no old value" from an old
            // value of "".
            auto text = [&](std::size_t c) { return rows.IsNull(i, c) ? Json(nullptr) : Json(rows.Text(i, c)); };
            out.push_back({{"operator", rows.Text(i, 0)},
                           {"action", rows.Text(i, 1)},
                           {"game", rows.IsNull(i, 2) ? Json(nullptr) : Json(rows.Int(i, 2))},
                           {"target", rows.Text(i, 3)},
                           {"oldValue", text(4)},
                           {"newValue", text(5)},
                           {"outcome", rows.Text(i, 6)},
                           {"address", rows.Text(i, 7)}});
        }
        return out;
    }
    // What a game client gets from the public port, with the game named in the "pn" header. The
    // body is "{}" when no value is set.
    std::string RemoteConfig() const { return server->Request("GET", "/v1/config/remote", "", {"pn: " + game}).body; }
};

// Walks one table of routes, first without a valid session and then as each role, lowest first.
// The order of the table matters: a key is set before it is deleted, the player is exported before
// being deleted, and the spare operator is disabled last.
TEST_F(ConsoleHttpTest, EachRouteAnswersOnlyTheRolesAllowedAndNobodyWithoutASession) {
    const TestPlayer player = Register();
    // The role, password and disable routes act on this operator, so the callers' own sessions and
    // roles stay as they are during the loop.
    const std::string spare = Name("spare");
    CreateOperator(spare, "viewer");
    const std::string id = std::to_string(gameId), pid = std::to_string(player.id);
    struct Route {
        std::string method, path, body;
        std::string least;  ///< the least role allowed
        int status;         ///< the answer when allowed
    };
    // {role} becomes the caller's role, so each caller changes things of its own.
    const std::vector<Route> routes = {
        {"GET", "session", "", "viewer", 200},
        {"GET", "games", "", "viewer", 200},
        {"GET", "config?game=" + id, "", "viewer", 200},
        {"PUT", "config", R"({"game":)" + id + R"(,"key":"k-{role}","value":"v"})", "editor", 200},
        {"DELETE", "config?game=" + id + "&key=k-{role}", "", "editor", 200},
        {"GET", "player/export?game=" + id + "&id=" + pid, "", "admin", 200},
        {"POST", "player/delete", R"({"game":)" + id + R"(,"id":)" + pid + R"(,"confirm":"delete )" + pid + R"("})",
         "admin", 200},
        {"GET", "audit?limit=5", "", "admin", 200},
        {"GET", "operators", "", "admin", 200},
        {"POST", "operators", R"({"name":"made-by-{role}-)" + tag + R"(","role":"viewer"})", "admin", 200},
        {"POST", "operators/role", R"({"name":")" + spare + R"(","role":"editor"})", "admin", 200},
        {"POST", "operators/password", R"({"name":")" + spare + R"("})", "admin", 200},
        {"POST", "operators/disable", R"({"name":")" + spare + R"("})", "admin", 200},
    };
    // From least to most allowed; rank() is the position in this list, so the order carries the
    // meaning.
    const std::vector<std::string> roles = {"viewer", "editor", "admin"};
    auto rank = [&](const std::string& role) { return std::find(roles.begin(), roles.end(), role) - roles.begin(); };
    // Replaces until no placeholder is left: "k-{role}" becomes "k-editor" for the editor. The 6
    // is the length of "{role}", and the loop ends because no role contains that text.
    auto fill = [](std::string text, const std::string& role) {
        for (std::size_t at; (at = text.find("{role}")) != std::string::npos;) text.replace(at, 6, role);
        return text;
    };

    // Sends an empty console_session cookie and no CSRF header.
    const ConsoleLogin nobody{"", "", ""};
    for (const auto& route : routes) {
        auto answer = Api(route.method, fill(route.path, "x"), nobody, fill(route.body, "x"));
        EXPECT_EQ(answer.status, 401) << route.method << " " << route.path;
        EXPECT_TRUE(IsJsonError(answer)) << answer.body;
        // A token of the right length and alphabet that no log-in handed out, so its form alone
        // must not be enough.
        ConsoleLogin forged{"", std::string(64, 'a'), "x"};
        EXPECT_EQ(Api(route.method, fill(route.path, "x"), forged, fill(route.body, "x")).status, 401);
    }
    for (const auto& role : roles) {
        const ConsoleLogin who = NewOperator(role, role);
        for (const auto& route : routes) {
            // For the editor, rank 1, a viewer route (0) and an editor route (1) give the route's
            // own status, while an admin route (2) gives 403. It is not 401, since the session
            // itself is valid.
            const int expected = rank(role) >= rank(route.least) ? route.status : 403;
            auto answer = Api(route.method, fill(route.path, role), who, fill(route.body, role));
            EXPECT_EQ(answer.status, expected)
                << role << ": " << route.method << " " << route.path << " " << answer.body.substr(0, 200);
        }
    }
    // Nothing a refused role asked for happened.
    EXPECT_TRUE(Storage()->GetRemoteConfig(gameId).empty());
    // The four are the spare and one operator for each role; the fifth is "made-by-admin". Had a
    // refused POST gone through, its "made-by-..." target would end with the tag and be counted
    // here.
    EXPECT_EQ(AuditRows("operator-create").size(), 1u + 4u);  // the admin's own, and the tool's four
    // Found through the game id, as the target of such a row is "player <id>" and carries no tag.
    EXPECT_EQ(AuditRows("player-delete").size(), 1u);

    // The page itself needs no session: it shows the log-in form.
    auto index = server->AdminRequest("GET", "/admin/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<!doctype html><title>Operator console</title>");
    // Without the final slash the caller is redirected to the page.
    EXPECT_EQ(server->AdminRequest("GET", "/admin").headers["location"], "/admin/");
    // An unknown path answers 401 like a known one, so without a session the two cannot be told
    // apart.
    EXPECT_EQ(server->AdminRequest("GET", "/admin/api/nothing-here").status, 401);
}

// Tries a change with several wrong tokens on a valid session, checks that nothing came of it, and
// then sends the same body with the right token. That last step shows the token was the reason for
// the refusals.
TEST_F(ConsoleHttpTest, AChangeWithoutTheSessionsCsrfTokenIsRefused) {
    const ConsoleLogin editor = NewOperator("editor", "editor");
    // Same role, own session: its token is genuine but must not work for the first editor.
    const ConsoleLogin other = NewOperator("other", "editor");
    const std::string body = Json{{"game", gameId}, {"key", "csrf_probe"}, {"value", "1"}}.dump();
    struct Case {
        std::string what, csrf;
    };
    const std::vector<Case> refused = {
        {"none", ""},
        {"wrong", std::string(64, '0')},
        {"another session's", other.csrf},
        {"the session token itself", editor.cookie},
        {"cut short", editor.csrf.substr(0, 32)},
    };
    for (const auto& c : refused) {
        // 403 and not 401, because the session cookie is good in each of these cases.
        auto answer = Api("PUT", "config", editor, body, c.csrf);
        EXPECT_EQ(answer.status, 403) << c.what << " " << answer.body;
        // Sent without a token when the case has none: Api adds no header for "".
    }
    // The empty string must be passed explicitly; left out, Api would send the session's own token
    // and the log-out would succeed.
    EXPECT_EQ(Api("POST", "logout", editor, "", std::string()).status, 403);
    EXPECT_EQ(Api("DELETE", "config?game=" + std::to_string(gameId) + "&key=csrf_probe", editor, "", "x").status, 403);
    EXPECT_EQ(RemoteConfig(), "{}");
    EXPECT_TRUE(AuditRows("config-set").empty());

    EXPECT_EQ(Api("PUT", "config", editor, body).status, 200);
    EXPECT_EQ(Api("GET", "session", editor).status, 200) << "the refused log-out ended nothing";
    // The token survives a reload of the page: the session hands it out again.
    auto session = Json::parse(Api("GET", "session", editor, "", std::string()).body);
    // The request above carried no CSRF header, so reading needs no token and the answer is the
    // same one as at log-in.
    EXPECT_EQ(session["csrf"], editor.csrf);
    EXPECT_EQ(session["operator"], (Json{{"name", editor.name}, {"role", "editor"}}));
}

// Follows one key through set, change and delete, looking after each step at what a client
// fetches, then sends input that must be refused, and last compares the audit with the steps that
// succeeded.
TEST_F(ConsoleHttpTest, AnEditorsConfigChangeReachesTheNextClientFetchAndIsAuditedWithOldAndNewValues) {
    const ConsoleLogin editor = NewOperator("editor", "editor");
    auto put = [&](const Json& body) { return Api("PUT", "config", editor, body.dump()); };
    auto set = put({{"game", gameId}, {"key", "enable_server_analytics"}, {"value", "true"}});
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(Json::parse(set.body), (Json{{"key", "enable_server_analytics"}, {"value", "true"}}));
    EXPECT_EQ(Json::parse(RemoteConfig()), (Json{{"enable_server_analytics", "true"}}));
    // Here the game id is sent as a string of digits, which is accepted just like the number
    // above.
    ASSERT_EQ(put({{"game", std::to_string(gameId)}, {"key", "enable_server_analytics"}, {"value", "false"}}).status,
              200);
    EXPECT_EQ(Json::parse(RemoteConfig()), (Json{{"enable_server_analytics", "false"}}));
    auto values = Json::parse(Api("GET", "config?game=" + std::to_string(gameId), editor).body);
    // The extra pair of braces makes "values" an array holding one object, instead of an object.
    EXPECT_EQ(values, (Json{{"values", {{{"key", "enable_server_analytics"}, {"value", "false"}}}}}));

    const std::string remove = "config?game=" + std::to_string(gameId) + "&key=enable_server_analytics";
    EXPECT_EQ(Api("DELETE", remove, editor).status, 200);
    EXPECT_EQ(RemoteConfig(), "{}");
    // The key is gone, so deleting it again is a 404; the audit check at the end relies on this
    // leaving no row.
    EXPECT_EQ(Api("DELETE", remove, editor).status, 404);

    struct Bad {
        Json body;
        int status;
    };
    // Each body breaks one rule: a key of 129 characters or a value of 4097 is too long, a line
    // break or a number is no valid value, and the game must be there and be numeric. A
    // well-formed id of an unknown game gives 404 instead of 400.
    const std::vector<Bad> refused = {
        {{{"game", gameId}, {"key", "has space"}, {"value", "v"}}, 400},
        {{{"game", gameId}, {"key", ""}, {"value", "v"}}, 400},
        {{{"game", gameId}, {"key", std::string(129, 'k')}, {"value", "v"}}, 400},
        {{{"game", gameId}, {"key", "k"}, {"value", "two\nlines"}}, 400},
        {{{"game", gameId}, {"key", "k"}, {"value", std::string(4097, 'v')}}, 400},
        {{{"game", gameId}, {"key", "k"}, {"value", 5}}, 400},
        {{{"key", "k"}, {"value", "v"}}, 400},
        {{{"game", "one"}, {"key", "k"}, {"value", "v"}}, 400},
        {{{"game", gameId + 100000}, {"key", "k"}, {"value", "v"}}, 404},
    };
    // The message is cut to 80 characters because one body holds a value of 4097.
    for (const auto& bad : refused) EXPECT_EQ(put(bad.body).status, bad.status) << bad.body.dump().substr(0, 80);
    // Written by hand because Json::dump() throws on invalid UTF-8. The byte 0xC3 opens a two-byte
    // character, and the quote that follows cannot complete it.
    EXPECT_EQ(Api("PUT", "config", editor, "{\"game\":1,\"key\":\"k\",\"value\":\"\xc3\"}").status, 400);
    EXPECT_EQ(Api("PUT", "config", editor, "not json").status, 400);
    EXPECT_EQ(RemoteConfig(), "{}");

    const auto sets = AuditRows("config-set");
    // Two rows for the two successful changes; the refused ones left none.
    ASSERT_EQ(sets.size(), 2u);
    // Rows come newest first, so index 1 is the first change. It had no earlier value, hence null,
    // and its new value is the old value at index 0.
    EXPECT_EQ(sets[1]["oldValue"], nullptr);
    EXPECT_EQ(sets[1]["newValue"], "true");
    EXPECT_EQ(sets[0]["oldValue"], "true");
    EXPECT_EQ(sets[0]["newValue"], "false");
    for (const auto& entry : sets) {
        EXPECT_EQ(entry["operator"], editor.name);
        EXPECT_EQ(entry["game"], gameId);
        EXPECT_EQ(entry["target"], "enable_server_analytics");
    }
    const auto deletes = AuditRows("config-delete");
    ASSERT_EQ(deletes.size(), 1u) << "a delete of nothing changes nothing and is not an action";
    EXPECT_EQ(deletes[0]["oldValue"], "false");
    EXPECT_EQ(deletes[0]["newValue"], nullptr);
}

// Five wrong passwords use up the limit for the name and for the address together. After that both
// the right password for that name and a name not tried before are refused.
TEST_F(ConsoleHttpTest, WrongPasswordsAreLimitedPerNameAndPerAddress) {
    const std::string name = Name("target");
    const std::string password = CreateOperator(name, "admin");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(LogInAnswer(name, "guess" + std::to_string(i)).status, 401);
    // Both pairs come from the same address. The first is held back by the name as well, the
    // second has no failures of its own and can be held back by the address alone.
    for (const auto& [who, tried] : std::vector<std::pair<std::string, std::string>>{
             {name, password},       // even the right password, for that name
             {Name("nobody"), "x"},  // any name from this address
         }) {
        auto answer = LogInAnswer(who, tried);
        EXPECT_EQ(answer.status, 429) << who;
        // atoi gives 0 for a missing or non-numeric header, which the next check then reports.
        const int wait = std::atoi(answer.headers["retry-after"].c_str());
        EXPECT_GT(wait, 0);
        // In seconds: at most 900, a quarter of an hour.
        EXPECT_LE(wait, 15 * 60);
    }
    const auto failed = AuditRows("login-failed");
    ASSERT_EQ(failed.size(), 5u) << "the refused tries are not checked, so not audited as failures";
    EXPECT_EQ(failed[0]["operator"], name);
    EXPECT_EQ(failed[0]["outcome"], "wrong password");
    EXPECT_EQ(failed[0]["address"], "127.0.0.1");
    // The right password was refused before it could count as a log-in, so there is no row for
    // that either.
    EXPECT_TRUE(AuditRows("login").empty());
}

// Performs a fixed series of actions and compares the whole audit with a list in the same order.
// It then reads the entries through the audit route page by page, and last looks for secrets in
// that output and in the server's log.
TEST_F(ConsoleHttpTest, TheAuditHoldsEveryActionWithWhoWhatAndTheValues) {
    const TestPlayer player = Register();
    const std::string adminName = Name("boss");
    const std::string adminPassword = CreateOperator(adminName, "admin");
    // Two failures stay below the limit of five, so the log-in that follows still works.
    EXPECT_EQ(LogInAnswer(adminName, "not it").status, 401);
    EXPECT_EQ(LogInAnswer(Name("ghost"), "nor this").status, 401);
    const ConsoleLogin admin = LogIn(adminName, adminPassword);
    const std::string g = std::to_string(gameId), p = std::to_string(player.id);
    const std::string helper = Name("helper");
    // The order is part of the test: the helper must exist before the role, password and disable
    // calls, and the log-out comes last because it ends the session used here.
    const std::vector<std::tuple<std::string, std::string, std::string>> actions = {
        {"PUT", "config", Json{{"game", gameId}, {"key", "k"}, {"value", "one"}}.dump()},
        {"PUT", "config", Json{{"game", gameId}, {"key", "k"}, {"value", "two"}}.dump()},
        {"DELETE", "config?game=" + g + "&key=k", ""},
        {"GET", "player/export?game=" + g + "&id=" + p, ""},
        {"POST", "player/delete", Json{{"game", gameId}, {"id", player.id}, {"confirm", "delete " + p}}.dump()},
        {"POST", "operators", Json{{"name", helper}, {"role", "viewer"}}.dump()},
        {"POST", "operators/role", Json{{"name", helper}, {"role", "editor"}}.dump()},
        {"POST", "operators/password", Json{{"name", helper}}.dump()},
        {"POST", "operators/disable", Json{{"name", helper}}.dump()},
        {"POST", "logout", ""},
    };
    for (const auto& [method, path, body] : actions)
        EXPECT_EQ(Api(method, path, admin, body).status, 200) << method << " " << path;

    // The game and the two values are Json so that they can hold null, which is different from an
    // empty text.
    struct Expected {
        std::string operatorName, action, target;
        Json game, oldValue, newValue;
        std::string outcome;
    };
    const Json none = nullptr;
    // Oldest first. The number of rows a player deletion removes is not fixed here: the 0 in that
    // entry is not compared, and the loop below asks for more than 0. Setting a new password is
    // recorded without values.
    const std::vector<Expected> expected = {
        {"gameserver-admin", "operator-create", adminName, none, none, "admin", "ok"},
        {adminName, "login-failed", "", none, none, none, "wrong password"},
        {Name("ghost"), "login-failed", "", none, none, none, "unknown operator"},
        {adminName, "login", "", none, none, none, "ok"},
        {adminName, "config-set", "k", gameId, none, "one", "ok"},
        {adminName, "config-set", "k", gameId, "one", "two", "ok"},
        {adminName, "config-delete", "k", gameId, "two", none, "ok"},
        {adminName, "player-export", "player " + p, gameId, none, none, "ok"},
        {adminName, "player-delete", "player " + p, gameId, none, Json{{"rowsRemoved", 0}}.dump(), "ok"},
        {adminName, "operator-create", helper, none, none, "viewer", "ok"},
        {adminName, "operator-role", helper, none, "viewer", "editor", "ok"},
        {adminName, "operator-password", helper, none, none, none, "ok"},
        {adminName, "operator-disable", helper, none, "enabled", "disabled", "ok"},
        {adminName, "logout", "", none, none, none, "ok"},
    };
    auto rows = AuditRows();
    // AuditRows gives the newest first, the list above the oldest first.
    std::reverse(rows.begin(), rows.end());
    // Has to stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& want = expected[i];
        const auto& row = rows[i];
        SCOPED_TRACE(want.action);
        EXPECT_EQ(row["operator"], want.operatorName);
        EXPECT_EQ(row["action"], want.action);
        EXPECT_EQ(row["target"], want.target);
        EXPECT_EQ(row["game"], want.game);
        EXPECT_EQ(row["oldValue"], want.oldValue);
        if (want.action == "player-delete") {
            EXPECT_GT(Json::parse(row["newValue"].get<std::string>())["rowsRemoved"], 0);
        } else {
            EXPECT_EQ(row["newValue"], want.newValue);
        }
        EXPECT_EQ(row["outcome"], want.outcome);
        // The first row was written by the admin tool, which has no client address; the others
        // came over HTTP from this machine.
        EXPECT_EQ(row["address"], i == 0 ? "" : "127.0.0.1");
    }

    // The audit page shows the same, newest first, a page at a time.
    const ConsoleLogin reader = NewOperator("reader", "admin");
    std::vector<Json> shown;
    // The cursor for the next page: empty at first, then the id of the last entry read.
    std::optional<std::int64_t> before;
    // The largest value, so that the first entry passes the check for falling ids.
    std::int64_t lastId = INT64_MAX;
    // Other tests' entries may lie between ours in a shared database, so it reads on until five of
    // ours are found. The 1000 pages only bound the loop.
    for (int page = 0; page < 1000 && shown.size() < 5; ++page) {
        // Pages of 4 with 5 entries wanted mean that at least one step to a next page is taken.
        auto answer = Json::parse(
            Api("GET", "audit?limit=4" + (before ? "&before=" + std::to_string(*before) : std::string()), reader).body);
        EXPECT_LE(answer["entries"].size(), 4u);
        for (const auto& entry : answer["entries"]) {
            EXPECT_LT(entry["id"].get<std::int64_t>(), lastId) << "newest first, none twice";
            lastId = entry["id"];
            if (entry["operator"].get<std::string>().ends_with(tag) ||
                entry["target"].get<std::string>().ends_with(tag))
                shown.push_back(entry);
        }
        // A null cursor marks the last page.
        if (answer["nextBefore"].is_null()) break;
        // The next page must start below this id; the check for falling ids above would catch an
        // entry repeated across the border.
        EXPECT_EQ(answer["nextBefore"], answer["entries"].back()["id"]);
        before = answer["nextBefore"].get<std::int64_t>();
    }
    // With no foreign entries, page one gives 4 of ours and page two another 4, so 8 are cut back
    // to 5.
    if (shown.size() > 5) shown.resize(5);  // the last page read may hold more
    std::vector<std::string> shownActions;
    for (const auto& entry : shown) shownActions.push_back(entry["action"]);
    // The first two are the reader's own log-in and creation, which happened after the admin's
    // log-out.
    EXPECT_EQ(shownActions, (std::vector<std::string>{"login", "operator-create", "logout", "operator-disable",
                                                      "operator-password"}));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0]["operator"], reader.name);
    EXPECT_EQ(shown[3]["oldValue"], "enabled");
    EXPECT_EQ(shown[3]["newValue"], "disabled");
    EXPECT_EQ(shown[3]["target"], helper);
    // No password, hash or session token anywhere in the audit.
    const std::string all = Api("GET", "audit?limit=500", reader).body;
    EXPECT_EQ(all.find(adminPassword), std::string::npos);
    // Encoded Argon2 hashes begin with this name, so finding it would mean a password hash had got
    // into the audit.
    EXPECT_EQ(all.find("argon2"), std::string::npos);
    EXPECT_EQ(all.find(admin.cookie), std::string::npos);
    EXPECT_EQ(server->Log().find(adminPassword), std::string::npos);
}

// Compares the whole cookie of a plain log-in, then restarts with --admin-secure-cookies and
// expects Secure at the end.
TEST_F(ConsoleHttpTest, TheSessionCookieIsHttpOnlyStrictAndSecureWhenAskedFor) {
    const std::string name = Name("cookie"), password = CreateOperator(name, "viewer");
    auto answer = LogInAnswer(name, password);
    ASSERT_EQ(answer.status, 200);
    const std::string cookie = answer.headers["set-cookie"];
    // The expected text is built with the token read from the cookie itself, so every other
    // character must match exactly.
    EXPECT_EQ(cookie, "console_session=" + SessionToken(cookie) + "; Path=/admin; HttpOnly; SameSite=Strict");
    // Needed beside the line above: a cookie with an empty token would match there, since
    // SessionToken gives "" for it.
    EXPECT_EQ(SessionToken(cookie).size(), 64u) << cookie;
    EXPECT_EQ(answer.headers["cache-control"], "no-store");
    auto body = Json::parse(answer.body);
    EXPECT_EQ(body["operator"], (Json{{"name", name}, {"role", "viewer"}}));
    EXPECT_EQ(body["csrf"].get<std::string>().size(), 64u);

    StartConsole({"--admin-secure-cookies"});
    // A new operator, created after the restart, so the test does not depend on the first one
    // still being there.
    const std::string behindTls = Name("tls");
    auto secure = LogInAnswer(behindTls, CreateOperator(behindTls, "viewer"));
    ASSERT_EQ(secure.status, 200);
    EXPECT_TRUE(secure.headers["set-cookie"].ends_with("; HttpOnly; SameSite=Strict; Secure"))
        << secure.headers["set-cookie"];
}

// Ends four sessions of one operator in four ways and checks after each that the cookie no longer
// works. The admin's session is the counter-check, still alive at the end.
TEST_F(ConsoleHttpTest, SessionsEndWhenIdleWhenOldAtLogOutAndWhenTheOperatorIsDisabled) {
    const std::string name = Name("worker"), password = CreateOperator(name, "editor");
    const ConsoleLogin admin = NewOperator("boss", "admin");
    auto alive = [&](const ConsoleLogin& who) { return Api("GET", "session", who).status == 200; };
    // Moves a time in the session row back instead of waiting for hours. The column name is joined
    // into the SQL because a bound parameter can stand for a value, not a name. The row is found
    // by the SHA-256 of the token.
    auto age = [&](const ConsoleLogin& who, const std::string& column, std::int64_t seconds) {
        Storage()->InTransaction([&](GameServer::SqlRunner& sql) {
            sql.Execute("UPDATE operator_sessions SET " + column + " = " + column + " - ? WHERE token_hash = ?",
                        {seconds, GameServer::Crypto::Sha256Hex(who.cookie)});
        });
    };
    // Three sessions of the same operator side by side; the check below shows that a later log-in
    // does not end an earlier one.
    const ConsoleLogin idle = LogIn(name, password), old = LogIn(name, password), leaving = LogIn(name, password);
    ASSERT_TRUE(alive(idle) && alive(old) && alive(leaving));

    // 7200 seconds without a request, while the session's expiry time is left as it was.
    age(idle, "last_seen_at", 2 * 3600);  // the idle limit
    EXPECT_FALSE(alive(idle));
    // The session began moments ago, so taking 43200 seconds off its expiry puts it at or before
    // now, although it was used just now.
    age(old, "expires_at", 12 * 3600);  // the lifetime
    EXPECT_FALSE(alive(old));

    auto out = Api("POST", "logout", leaving);
    EXPECT_EQ(out.status, 200);
    // Max-Age=0 makes the browser drop the cookie. Path has to be the one it was set with, or the
    // browser would treat it as a different cookie.
    EXPECT_EQ(out.headers["set-cookie"], "console_session=; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=0");
    EXPECT_FALSE(alive(leaving));
    // 401 even with the CSRF token that belonged to the session: without a session the token
    // counts for nothing.
    EXPECT_EQ(Api("PUT", "config", leaving, Json{{"game", gameId}, {"key", "k"}, {"value", "v"}}.dump()).status, 401);

    const ConsoleLogin fresh = LogIn(name, password);
    ASSERT_TRUE(alive(fresh));
    EXPECT_EQ(Api("POST", "operators/disable", admin, Json{{"name", name}}.dump()).status, 200);
    EXPECT_FALSE(alive(fresh));
    EXPECT_EQ(LogInAnswer(name, password).status, 401) << "a disabled operator cannot log in again";
    // The audit names the real reason, while the client gets the same 401 as for a wrong password.
    EXPECT_EQ(AuditRows("login-failed").at(0)["outcome"], "operator disabled");
    EXPECT_TRUE(alive(admin));
}

// Asks each port for the other's paths and expects 404. The web folder holds files at the
// console's paths, so a public port that simply served the folder would be noticed.
TEST_F(ConsoleHttpTest, ThePublicPortNeverServesTheConsoleNorTheConsolePortTheGame) {
    // Even a web build whose folder holds an admin/ of its own.
    const auto web = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("web");
    std::filesystem::create_directories(web / "admin" / "api");
    std::ofstream(web / "index.html") << "game";
    std::ofstream(web / "admin" / "index.html") << "not the console";
    std::ofstream(web / "admin" / "api" / "session") << "{}";
    StartConsole({"--web-root", web.string()});
    const ConsoleLogin admin = NewOperator("boss", "admin");
    // Shows first that the web folder is being served, so the 404s below are not due to a missing
    // web root.
    EXPECT_EQ(server->Request("GET", "/index.html").status, 200);
    for (const std::string path :
         {"/admin", "/admin/", "/admin/index.html", "/admin/api/session", "/admin/api/login"}) {
        // Sent with a valid console session, so a missing log-in cannot be the reason for the
        // refusal.
        auto answer = server->Request("GET", path, "", {"Cookie: console_session=" + admin.cookie});
        EXPECT_EQ(answer.status, 404) << path << " " << answer.body;
        EXPECT_EQ(answer.body.find("not the console"), std::string::npos);
    }
    EXPECT_EQ(server->Request("POST", "/admin/api/login", Json{{"name", admin.name}, {"password", "x"}}.dump()).status,
              404);
    for (const std::string path : {"/healthz", "/v1/config/remote", "/index.html", "/metrics"})
        EXPECT_EQ(server->AdminRequest("GET", path).status, 404) << path;
    // TearDown removes the page folder alone, so this one is cleared here.
    std::filesystem::remove_all(web);
}

// Works with two players, one deleted and one kept, so each step can also show that the other's
// data is neither exported nor removed.
TEST_F(ConsoleHttpTest, ExportHoldsThePlayersDataAndDeleteRemovesItAndRecordsTheDeletion) {
    const TestPlayer kept = Register(), gone = Register();
    ASSERT_EQ(AddScore(gone, 4321).status, 200);
    ASSERT_EQ(AddScore(kept, 1234).status, 200);
    const ConsoleLogin admin = NewOperator("boss", "admin");
    const std::string g = std::to_string(gameId);
    auto exportOf = [&](const TestPlayer& player) {
        return Api("GET", "player/export?game=" + g + "&id=" + std::to_string(player.id), admin);
    };

    auto exported = exportOf(gone);
    ASSERT_EQ(exported.status, 200) << exported.body;
    EXPECT_EQ(exported.headers["content-disposition"],
              "attachment; filename=\"player-" + g + "-" + std::to_string(gone.id) + ".json\"");
    auto document = Json::parse(exported.body);
    EXPECT_EQ(document["player"]["playerId"], gone.id);
    EXPECT_EQ(document["player"]["deviceId"], gone.deviceId);
    // A single AddScore shows up as three entries, and the first of them holds the score just
    // sent.
    ASSERT_EQ(document["scores"].size(), 3u) << document["scores"].dump();  // lifetime, period, month
    EXPECT_EQ(document["scores"][0]["score"], 4321);
    EXPECT_EQ(exported.body.find(kept.deviceId), std::string::npos);
    // The sum of both ids plus 1000 is larger than either, so it cannot name one of these two
    // players.
    EXPECT_EQ(exportOf(TestPlayer{gone.id + kept.id + 1000, "", "", ""}).status, 404);

    struct Refused {
        Json body;
        int status;
    };
    const std::string id = std::to_string(gone.id);
    // The confirmation must be exactly "delete <id>" for the same player: another id, capitals or
    // a trailing space is refused with 400, and so is a missing confirmation or id. With
    // everything else right, an unknown game gives 404.
    const std::vector<Refused> refused = {
        {{{"game", gameId}, {"id", gone.id}}, 400},
        {{{"game", gameId}, {"id", gone.id}, {"confirm", "delete"}}, 400},
        {{{"game", gameId}, {"id", gone.id}, {"confirm", "delete " + std::to_string(kept.id)}}, 400},
        {{{"game", gameId}, {"id", gone.id}, {"confirm", "DELETE " + id}}, 400},
        {{{"game", gameId}, {"id", gone.id}, {"confirm", "delete " + id + " "}}, 400},
        {{{"game", gameId}, {"confirm", "delete " + id}}, 400},
        {{{"game", gameId + 100000}, {"id", gone.id}, {"confirm", "delete " + id}}, 404},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Api("POST", "player/delete", admin, r.body.dump()).status, r.status) << r.body.dump();
    ASSERT_EQ(exportOf(gone).status, 200) << "nothing was deleted";

    auto deleted = Api("POST", "player/delete", admin,
                       Json{{"game", gameId}, {"id", gone.id}, {"confirm", "delete " + id}}.dump());
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(Json::parse(deleted.body), (Json{{"deleted", true}}));
    EXPECT_EQ(exportOf(gone).status, 404);
    // The deleted player's own secret is refused on the public port: 401, not an empty
    // leaderboard.
    EXPECT_EQ(Get("/v3/games/leaderboards/7/scopes/global?limit=10&aboveCount=0&playerId=" + id, gone.secret).status,
              401);
    EXPECT_EQ(
        Api("POST", "player/delete", admin, Json{{"game", gameId}, {"id", gone.id}, {"confirm", "delete " + id}}.dump())
            .status,
        404);
    // Recorded for apply-deletions after a restore: in the database and in the journal beside it.
    bool recorded = false;
    // Goes through the whole list, since it may hold deletions of other games.
    for (const auto& record : Storage()->ListDeletions())
        recorded |= record.gameId == gameId && record.playerId == gone.id;
    EXPECT_TRUE(recorded);
    std::ifstream journal(server->DataDir() / "deletions.jsonl");
    // The parentheses around the first iterator are needed; without them the line would declare a
    // function instead of a string.
    const std::string lines((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find(id), std::string::npos) << lines;
    // The other player is untouched.
    auto other = exportOf(kept);
    ASSERT_EQ(other.status, 200);
    EXPECT_EQ(Json::parse(other.body)["scores"][0]["score"], 1234);
}

// Sends every panel the same requests, as a viewer, the lowest role. They show the order of the
// checks: session, then a numeric game, then a game that exists.
TEST_F(ConsoleHttpTest, EveryPanelNeedsASessionAndAKnownGameAndAnswersAnyRole) {
    std::vector<std::string> panels;
    // The paths come from the server's own route tables, so a panel added there is tested here
    // without a change.
    for (const auto& route : GameServer::ActivityPanelRoutes()) panels.push_back(route.path);
    for (const auto& route : GameServer::PlayerPanelRoutes()) panels.push_back(route.path);
    const ConsoleLogin viewer = NewOperator("viewer", "viewer");
    const std::string g = std::to_string(gameId);
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel);
        EXPECT_EQ(server->AdminRequest("GET", "/admin/api/" + panel + "?game=" + g).status, 401);
        EXPECT_EQ(Api("GET", panel, viewer).status, 400) << "no game";
        EXPECT_EQ(Api("GET", panel + "?game=first", viewer).status, 400);
        EXPECT_EQ(Api("GET", panel + "?game=" + std::to_string(gameId + 100000), viewer).status, 404);
        auto answer = Api("GET", panel + "?game=" + g, viewer);
        // The status for a known game is left open, as it may differ between panels; what counts
        // is that the viewer is not turned away and gets a JSON object.
        EXPECT_NE(answer.status, 401);
        EXPECT_NE(answer.status, 403);
        // With exceptions off, text that is not JSON gives a discarded value, which is not an
        // object, so the check fails instead of throwing.
        EXPECT_TRUE(Json::parse(answer.body, nullptr, false).is_object()) << answer.body.substr(0, 200);
        // Api sends the session's valid CSRF token, so the refusal is about the method alone.
        EXPECT_EQ(Api("POST", panel + "?game=" + g, viewer).status, 405);
    }
}

// Starts with a single admin, who can neither step down nor be disabled, then adds a second,
// demotes them and resets their password, using their open session to see each change take hold.
TEST_F(ConsoleHttpTest, RoleChangesAndNewPasswordsTakeEffectAtOnceAndTheLastAdminStays) {
    // Counts every admin of the database: only meaningful on this server's own.
    if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared)
        GTEST_SKIP() << "a shared database holds other tests' admins";
    const std::string bossName = Name("boss");
    const ConsoleLogin boss = LogIn(bossName, CreateOperator(bossName, "admin"));
    auto post = [&](const ConsoleLogin& who, const std::string& path, const Json& body) {
        return Api("POST", path, who, body.dump());
    };
    // 409 because the request is well formed and allowed for the role, but would leave no admin.
    EXPECT_EQ(post(boss, "operators/role", {{"name", bossName}, {"role", "editor"}}).status, 409);
    EXPECT_EQ(post(boss, "operators/disable", {{"name", bossName}}).status, 409);

    auto made = post(boss, "operators", {{"name", Name("second")}, {"role", "admin"}});
    ASSERT_EQ(made.status, 200) << made.body;
    // The password is read from the answer, because the log-in below needs it.
    const std::string secondPassword = Json::parse(made.body).at("password");
    EXPECT_EQ(secondPassword.size(), 20u);
    EXPECT_EQ(post(boss, "operators", {{"name", Name("second")}, {"role", "viewer"}}).status, 409) << "taken";
    const ConsoleLogin second = LogIn(Name("second"), secondPassword);

    // Demoted: the next request already has the lower role.
    ASSERT_EQ(post(boss, "operators/role", {{"name", second.name}, {"role", "viewer"}}).status, 200);
    // 403 and not 401: the session from before the change goes on, but with the viewer's rights.
    EXPECT_EQ(Api("GET", "audit", second).status, 403);
    EXPECT_EQ(Json::parse(Api("GET", "session", second).body)["operator"]["role"], "viewer");

    // A new password ends the sessions and the old password.
    auto reset = post(boss, "operators/password", {{"name", second.name}});
    ASSERT_EQ(reset.status, 200);
    // Unlike a change of role, a new password does end the open session.
    EXPECT_EQ(Api("GET", "session", second).status, 401);
    EXPECT_EQ(LogInAnswer(second.name, secondPassword).status, 401);
    const ConsoleLogin again = LogIn(second.name, Json::parse(reset.body).at("password"));
    EXPECT_EQ(Api("GET", "session", again).status, 200);

    auto list = Json::parse(Api("GET", "operators", boss).body)["operators"];
    // Exactly the boss and the second operator; refused creations left nothing. The count holds
    // only because the database is this server's own.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], bossName);
    EXPECT_EQ(list[0]["role"], "admin");
    EXPECT_EQ(list[0]["disabled"], false);
    EXPECT_EQ(list[1]["role"], "viewer");
    EXPECT_GT(list[1]["createdAt"].get<std::int64_t>(), 1'600'000'000);
    EXPECT_EQ(list.dump().find("argon2"), std::string::npos);

    struct Bad {
        std::string path;
        Json body;
        int status;
    };
    // Names with a space or of 65 characters, an unknown role and a missing role give 400. The 404
    // cases are valid requests for an operator who does not exist.
    const std::vector<Bad> refused = {
        {"operators", {{"name", "has space"}, {"role", "viewer"}}, 400},
        {"operators", {{"name", std::string(65, 'n')}, {"role", "viewer"}}, 400},
        {"operators", {{"name", Name("third")}, {"role", "owner"}}, 400},
        {"operators", {{"name", Name("third")}}, 400},
        {"operators/role", {{"name", Name("nobody")}, {"role", "viewer"}}, 404},
        {"operators/disable", {{"name", Name("nobody")}}, 404},
        {"operators/password", {{"name", Name("nobody")}}, 404},
    };
    for (const auto& bad : refused) EXPECT_EQ(post(boss, bad.path, bad.body).status, bad.status) << bad.body.dump();
}

}  // namespace
}  // namespace ServerTests
