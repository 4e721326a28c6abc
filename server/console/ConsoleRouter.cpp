/*
 * Answers the requests of the operator console, both its page and its JSON API. Handle picks the
 * branch by path, turns ApiError into a JSON answer and adds the security headers. Api lets log-in
 * through, then checks the session, the route, the role and, for methods other than GET, the CSRF
 * token, in that order, before it runs the handler. Handlers share a Call with the operator,
 * address and time, and record changes in the audit log. The route list is built once in the
 * constructor.
 */
#include "server/console/ConsoleRouter.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "server/api/ApiError.h"
#include "server/api/PrivacyApi.h"
#include "server/console/ConfigRules.h"
#include "server/console/OperatorStore.h"
#include "server/console/PasswordHasher.h"
#include "server/core/JsonBody.h"

namespace GameServer {
namespace {

// Ends in a slash, so cutting it leaves the bare route path: "/admin/api/config" gives "config".
constexpr std::string_view API_PREFIX = "/admin/api/";
constexpr std::size_t DEFAULT_AUDIT_PAGE = 100;

HttpResponse Json(int status, const nlohmann::json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

// The console's answers are private to the operator and never cached; its
// page loads nothing from elsewhere and is never framed.
void SecurityHeaders(HttpResponse& response) {
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
                                  "frame-ancestors 'none'; base-uri 'none'; form-action 'self'");
}

// Returns the first cookie of exactly this name, or an empty string when there is none, which Api
// treats as not logged in.
std::string CookieValue(const HttpRequest& request, std::string_view name) {
    const std::string* header = request.Header("cookie");
    if (!header) return {};
    std::string_view rest = *header;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        std::string_view pair = rest.substr(0, end);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The "=" must follow the name directly, or a longer name with the same beginning would
        // match.
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        // The last pair has no semicolon after it, so there is nothing more to skip.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    return {};
}

// Clearing must repeat the same path, since a browser replaces a cookie only when name and path
// agree. HttpOnly keeps the token from scripts, which is why the CSRF token travels in JSON bodies
// instead.
std::string SessionCookie(const std::string& token, bool secure, bool clear) {
    std::string cookie = std::string(ConsoleRouter::COOKIE) + "=" + token + "; Path=/admin; HttpOnly; SameSite=Strict";
    if (clear) cookie += "; Max-Age=0";
    if (secure) cookie += "; Secure";
    return cookie;
}

// What it returns is always a JSON object, so handlers may look up members without checking the
// type again.
nlohmann::json BodyOf(const HttpRequest& request) {
    if (request.body.empty()) throw ApiError(400, "a JSON body is required");
    auto parsed = ParseJsonBody(request.body);
    if (!parsed.value) throw ApiError(400, parsed.error);
    if (!parsed.value->is_object()) throw ApiError(400, "the body must be a JSON object");
    return std::move(*parsed.value);
}

std::string TextMember(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end() || !it->is_string()) throw ApiError(400, std::string("\"") + name + "\" must be a string");
    return it->get<std::string>();
}

std::optional<std::int64_t> ParseId(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" fails, as do "-5", an empty text and a number too
    // large for 64 bits.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// An id given as a JSON number or as its digits.
std::int64_t IdMember(const nlohmann::json& value, const char* name) {
    // A number written as 1.0 is not an integer in JSON terms and is refused. An unsigned value
    // beyond the signed range turns negative here and is refused as well.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::int64_t>();
    if (value.is_string())
        if (auto id = ParseId(value.get<std::string>())) return *id;
    throw ApiError(400, std::string("\"") + name + "\" must be an id");
}

const std::string& QueryOf(const HttpRequest& request, const char* name) {
    const std::string* value = request.Query(name);
    // A parameter that is present but empty counts as missing.
    if (!value || value->empty()) throw ApiError(400, std::string("the query needs \"") + name + "\"");
    return *value;
}

std::int64_t QueryId(const HttpRequest& request, const char* name) {
    auto id = ParseId(QueryOf(request, name));
    if (!id) throw ApiError(400, std::string("\"") + name + "\" must be an id");
    return *id;
}

OperatorRole RoleMember(const nlohmann::json& body) {
    auto role = ParseRole(TextMember(body, "role"));
    if (!role) throw ApiError(400, "\"role\" must be viewer, editor or admin");
    return *role;
}

// Checked here, before the handlers hash a password or open a transaction.
std::string OperatorName(const nlohmann::json& body) {
    std::string name = TextMember(body, "name");
    if (!OperatorStore::ValidName(name))
        throw ApiError(400, "an operator's name is 1 to 64 letters, digits and . _ @ -");
    return name;
}

// Export and deletion share this form, such as "player 42", so entries about one player carry the
// same target.
std::string PlayerTarget(std::int64_t id) { return "player " + std::to_string(id); }

}  // namespace

// The route handlers built here capture this object's address, so the router must stay where it
// was constructed.
ConsoleRouter::ConsoleRouter(Storage& store, ServerContext& server, const std::filesystem::path& folder,
                             AddressOf address)
    : storage(store),
      context(server),
      files(folder),
      addressOf(std::move(address)),
      sessions(store, server.secretKey, server.options.adminSessionIdleSeconds,
               server.options.adminSessionLifetimeSeconds) {
    // The decoy hash of unknown names is made now, so no log-in pays for it.
    PasswordHasher::VerifyNothing("");
    AddRoutes();
    AddPanels(ActivityPanelRoutes());
    AddPanels(PlayerPanelRoutes());
}

void ConsoleRouter::AddRoutes() {
    using enum OperatorRole;
    // Wraps a member function so that it can sit in the route list beside the panels' lambdas.
    auto bind = [this](HttpResponse (ConsoleRouter::*method)(Call&)) {
        return [this, method](Call& call) { return (this->*method)(call); };
    };
    // This assignment replaces the whole list, so it has to run before AddPanels appends to it.
    // The role in each row is the least one that may call it.
    routes = {
        {"GET", "session", Viewer, bind(&ConsoleRouter::Session)},
        {"POST", "logout", Viewer, bind(&ConsoleRouter::Logout)},
        {"GET", "games", Viewer, bind(&ConsoleRouter::Games)},
        {"GET", "config", Viewer, bind(&ConsoleRouter::ConfigRead)},
        {"PUT", "config", Editor, bind(&ConsoleRouter::ConfigSet)},
        {"DELETE", "config", Editor, bind(&ConsoleRouter::ConfigDelete)},
        {"GET", "player/export", Admin, bind(&ConsoleRouter::PlayerExport)},
        {"POST", "player/delete", Admin, bind(&ConsoleRouter::PlayerDelete)},
        {"GET", "audit", Admin, bind(&ConsoleRouter::AuditPage)},
        {"GET", "operators", Admin, bind(&ConsoleRouter::OperatorList)},
        {"POST", "operators", Admin, bind(&ConsoleRouter::OperatorCreate)},
        {"POST", "operators/role", Admin, bind(&ConsoleRouter::OperatorRoleSet)},
        {"POST", "operators/disable", Admin, bind(&ConsoleRouter::OperatorDisable)},
        {"POST", "operators/password", Admin, bind(&ConsoleRouter::OperatorPassword)},
    };
}

void ConsoleRouter::AddPanels(const std::vector<PanelRoute>& panels) {
    for (const auto& panel : panels) {
        // Copied out of the row, because the vector passed in is a temporary that is gone before
        // the first request.
        PanelHandler handler = panel.handler;
        routes.push_back({"GET", panel.path, OperatorRole::Viewer, [this, handler](Call& call) {
                              PanelRequest read{0, {}, storage, context, call.now};
                              // Outside the try block: a missing or unknown game throws ApiError,
                              // which Handle answers.
                              read.game = GameOf(QueryOf(call.request, "game")).id;
                              for (const auto& [key, value] : call.request.query) read.query[key] = value;
                              try {
                                  return Json(200, handler(read));
                              } catch (const PanelError& error) {
                                  // PanelError has to be turned into an answer here, as Handle
                                  // catches only ApiError.
                                  return Json(error.status, {{"error", error.what()}});
                              }
                          }});
    }
}

// Sets the label on every branch for the caller. Exceptions other than ApiError pass through to
// the caller, without an answer from here.
HttpResponse ConsoleRouter::Handle(const HttpRequest& request, std::string& label) {
    HttpResponse response;
    try {
        // Without the final slash, relative links in the page would resolve outside "/admin/".
        if (request.path == "/admin") {
            label = "/admin/";
            response.status = 301;
            response.contentType = "text/plain";
            response.headers.emplace_back("Location", "/admin/");
        } else if (request.path.starts_with(API_PREFIX)) {
            // Tested before the "/admin/" branch, which would match these paths too.
            response = Api(request, request.path.substr(API_PREFIX.size()), label);
        } else if (request.path.starts_with("/admin/")) {
            label = "/admin/";
            response = files.Serve(request);
        } else {
            // This listener serves the console only.
            label = "console-other";
            response = Json(404, {{"error", "no such resource"}});
        }
    } catch (const ApiError& error) {
        // Replaces the whole response, so nothing half built by a handler goes out.
        response = Json(error.status, {{"error", error.what()}});
        if (error.retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(error.retryAfter));
    }
    // After the catch, so refusals carry the headers as well.
    SecurityHeaders(response);
    return response;
}

HttpResponse ConsoleRouter::Api(const HttpRequest& request, const std::string& path, std::string& label) {
    // The label for refused and unknown requests, so that arbitrary paths do not each make a label
    // of their own.
    label = "/admin/api/other";
    const std::string address = addressOf(request);
    const std::int64_t now = context.clock.NowSeconds();
    // Handled ahead of the session check, since nobody has a session yet at this point.
    if (path == "login" && request.method == "POST") {
        label = "/admin/api/login";
        return Login(request, address, now);
    }
    // The operator is left empty here and filled in once the session is found.
    Call call{request, address, now, CookieValue(request, COOKIE), {}};
    auto who = call.token.empty() ? std::nullopt : sessions.Find(call.token, now);
    // Comes before the route lookup, so a caller without a session gets 401 for unknown paths too
    // and cannot learn which exist.
    if (!who) throw ApiError(401, "not logged in");
    call.who = *who;
    const ApiRoute* found = nullptr;
    bool pathKnown = false;
    for (const auto& route : routes) {
        if (route.path != path) continue;
        // Remembered even if the method differs: the same path may have several rows, and a known
        // path without a fitting one gives 405 instead of 404.
        pathKnown = true;
        // No HEAD: an export asked for without its body would still be audited as one.
        if (route.method == request.method) found = &route;
    }
    if (!found) throw ApiError(pathKnown ? 405 : 404, pathKnown ? "method not allowed" : "no such resource");
    label = "/admin/api/" + found->path;
    // Compares enum values, so OperatorRole must keep rising from viewer through editor to admin.
    if (call.who.role < found->least) throw ApiError(403, "this needs the " + RoleName(found->least) + " role");
    // GET routes pass without the token, so a route that changes data must use another method.
    if (found->method != "GET") {
        const std::string* csrf = request.Header("x-csrf-token");
        if (!csrf || !sessions.CsrfMatches(call.token, *csrf)) throw ApiError(403, "missing or wrong CSRF token");
    }
    return found->handler(call);
}

// Fills in who, when and from where; the handler supplies the rest. It writes in a transaction of
// its own, so handlers that change rows inside InTransaction append to the log there instead.
void ConsoleRouter::Audit(const Call& call, AuditEntry entry) {
    entry.at = call.now;
    entry.operatorName = call.who.name;
    entry.address = call.address;
    AuditLog::Append(storage, entry);
}

// Takes JSON so that both sources fit: a body may give the id as 7 or "7", and a query text
// converts to a JSON string.
Game ConsoleRouter::GameOf(const nlohmann::json& id) const {
    const std::int64_t wanted = IdMember(id, "game");
    for (const auto& game : storage.ListGames())
        if (game.id == wanted) return game;
    throw ApiError(404, "no such game");
}

HttpResponse ConsoleRouter::Login(const HttpRequest& request, const std::string& address, std::int64_t now) {
    const auto body = BodyOf(request);
    const std::string name = TextMember(body, "name");
    const std::string password = TextMember(body, "password");
    // Asked before the lookup and the hash, so a blocked attempt costs neither and leaves no audit
    // entry.
    if (int wait = throttle.WaitSeconds(name, address, now)) {
        context.metrics.CountRateLimited();
        ApiError error(429, "too many failed log-ins: try again later");
        error.retryAfter = wait;
        throw error;
    }
    std::optional<OperatorRecord> record;
    // An invalid name skips the store and goes on as an unknown operator, with the same delay and
    // answer.
    if (OperatorStore::ValidName(name)) record = OperatorStore::Find(storage, name);
    bool matches = false;
    if (record) {
        matches = PasswordHasher::Verify(record->passwordHash, password);
    } else {
        // As slow as a wrong password: the time tells nothing of which names exist.
        PasswordHasher::VerifyNothing(password);
    }
    AuditEntry entry;
    entry.at = now;
    // Text that fails the name rules is not copied into the audit log.
    entry.operatorName = OperatorStore::ValidName(name) ? name : "(not a valid name)";
    entry.address = address;
    // matches can be true only with a record, so the record is present when its disabled flag is
    // read.
    if (!matches || record->disabled) {
        throttle.Failed(name, address, now);
        entry.action = "login-failed";
        // The audit tells the three causes apart, while the client gets the same 401 for each. A
        // disabled operator with the right password counts as a failure too.
        entry.outcome = !record ? "unknown operator" : !matches ? "wrong password" : "operator disabled";
        AuditLog::Append(storage, entry);
        throw ApiError(401, "wrong name or password");
    }
    throttle.Succeeded(name);
    const std::string token = sessions.Create(record->id, now);
    entry.action = "login";
    AuditLog::Append(storage, entry);
    // The CSRF token goes into the body because the page has to send it back in a header.
    HttpResponse response = Json(200, {{"operator", {{"name", record->name}, {"role", RoleName(record->role)}}},
                                       {"csrf", sessions.CsrfToken(token)}});
    response.headers.emplace_back("Set-Cookie", SessionCookie(token, context.options.adminSecureCookies, false));
    return response;
}

// The session ends on the server first, so the token is dead even if the browser keeps the cookie.
// The audit entry still has its operator, as the call holds a copy.
HttpResponse ConsoleRouter::Logout(Call& call) {
    sessions.End(call.token);
    AuditEntry entry;
    entry.action = "logout";
    Audit(call, entry);
    HttpResponse response = Json(200, {{"loggedOut", true}});
    response.headers.emplace_back("Set-Cookie", SessionCookie("", context.options.adminSecureCookies, true));
    return response;
}

// Gives a reloaded page its CSRF token again, since scripts cannot read the session cookie to
// start over from it.
HttpResponse ConsoleRouter::Session(Call& call) {
    return Json(200, {{"operator", {{"name", call.who.name}, {"role", RoleName(call.who.role)}}},
                      {"csrf", sessions.CsrfToken(call.token)}});
}

HttpResponse ConsoleRouter::Games(Call&) {
    nlohmann::json games = nlohmann::json::array();
    for (const auto& game : storage.ListGames()) games.push_back({{"id", game.id}, {"packageId", game.packageId}});
    return Json(200, {{"games", std::move(games)}});
}

HttpResponse ConsoleRouter::ConfigRead(Call& call) {
    const Game game = GameOf(QueryOf(call.request, "game"));
    nlohmann::json values = nlohmann::json::array();
    for (const auto& [key, value] : storage.GetRemoteConfig(game.id))
        values.push_back({{"key", key}, {"value", value}});
    return Json(200, {{"values", std::move(values)}});
}

HttpResponse ConsoleRouter::ConfigSet(Call& call) {
    const auto body = BodyOf(call.request);
    // Checked first, as at() on a missing member throws a JSON library exception that Handle does
    // not catch.
    if (!body.contains("game")) throw ApiError(400, "\"game\" is required");
    const Game game = GameOf(body.at("game"));
    const std::string key = TextMember(body, "key");
    const std::string value = TextMember(body, "value");
    // Both checks run before the transaction, so a refused entry changes nothing and is not
    // audited.
    if (auto problem = ConfigRules::KeyProblem(key)) throw ApiError(400, *problem);
    if (auto problem = ConfigRules::ValueProblem(value)) throw ApiError(400, *problem);
    // The old value, the new one and the audit entry in one transaction: the
    // entry's old value is the one this change replaced.
    storage.InTransaction([&](SqlRunner& sql) {
        const auto old = sql.Query("SELECT value FROM remote_config WHERE game_id = ? AND key = ?", {game.id, key});
        sql.Execute(
            "INSERT INTO remote_config (game_id, key, value) VALUES (?, ?, ?) "
            "ON CONFLICT (game_id, key) DO UPDATE SET value = excluded.value",
            {game.id, key, value});
        AuditEntry entry{call.now, call.who.name, "config-set", game.id, key, std::nullopt, value, "ok", call.address};
        // Left empty for a new key, which sets a first value apart from one that replaced an empty
        // text.
        if (!old.rows.empty()) entry.oldValue = old.Text(0, 0);
        AuditLog::Append(sql, entry);
    });
    return Json(200, {{"key", key}, {"value", value}});
}

HttpResponse ConsoleRouter::ConfigDelete(Call& call) {
    const Game game = GameOf(QueryOf(call.request, "game"));
    // Not checked against ConfigRules: a key that cannot exist simply finds no row and ends in
    // 404.
    const std::string& key = QueryOf(call.request, "key");
    bool removed = false;
    storage.InTransaction([&](SqlRunner& sql) {
        const auto old = sql.Query("SELECT value FROM remote_config WHERE game_id = ? AND key = ?", {game.id, key});
        // Leaves only the lambda: nothing is deleted or audited, and removed stays false for the
        // check below.
        if (old.rows.empty()) return;
        sql.Execute("DELETE FROM remote_config WHERE game_id = ? AND key = ?", {game.id, key});
        AuditLog::Append(sql, AuditEntry{call.now, call.who.name, "config-delete", game.id, key, old.Text(0, 0),
                                         std::nullopt, "ok", call.address});
        removed = true;
    });
    if (!removed) throw ApiError(404, "no such key");
    return Json(200, {{"key", key}, {"deleted", true}});
}

HttpResponse ConsoleRouter::PlayerExport(Call& call) {
    const Game game = GameOf(QueryOf(call.request, "game"));
    const std::int64_t player = QueryId(call.request, "id");
    // The file is complete before the audit entry is written, so an unknown player or a failed
    // export leaves no entry.
    auto file = PrivacyApi::ExportFile(context.privacy, game, player, call.now);
    if (!file) throw ApiError(404, "no such player");
    AuditEntry entry;
    entry.action = "player-export";
    entry.game = game.id;
    entry.target = PlayerTarget(player);
    // Recorded before the response is built: if the entry cannot be written, the exception keeps
    // the data from going out.
    Audit(call, entry);
    HttpResponse response;
    response.file = std::move(file);
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"player-" + std::to_string(game.id) +
                                                             "-" + std::to_string(player) + ".json\"");
    return response;
}

HttpResponse ConsoleRouter::PlayerDelete(Call& call) {
    const auto body = BodyOf(call.request);
    if (!body.contains("game") || !body.contains("id")) throw ApiError(400, "\"game\" and \"id\" are required");
    const Game game = GameOf(body.at("game"));
    const std::int64_t player = IdMember(body.at("id"), "id");
    // A missing confirmation, or one that is not a string, becomes an empty text and fails the
    // comparison below.
    const std::string confirm = body.contains("confirm") && body.at("confirm").is_string()
                                    ? body.at("confirm").get<std::string>()
                                    : std::string();
    // Compared exactly and tied to the id: deleting player 42 needs "delete 42", so a confirmation
    // typed for another player does not pass.
    if (confirm != "delete " + std::to_string(player))
        throw ApiError(400, "type \"delete " + std::to_string(player) + "\" to confirm");
    // Asked first, because the erasure returns just a row count, which does not say whether the
    // player existed.
    if (!context.privacy.GetPlayerProfile(game.id, player)) throw ApiError(404, "no such player");
    const std::size_t rows = context.erasure.Delete(game.id, player, call.now);
    spdlog::info("console: operator {} deleted player {} of game {} ({} rows)", call.who.name, player, game.id, rows);
    // Nothing of the player is kept in the audit but the id: the deletion is for good.
    AuditEntry entry;
    entry.action = "player-delete";
    entry.game = game.id;
    entry.target = PlayerTarget(player);
    // Stored as JSON text, for example {"rowsRemoved":12}.
    entry.newValue = nlohmann::json{{"rowsRemoved", rows}}.dump();
    Audit(call, entry);
    return Json(200, {{"deleted", true}});
}

HttpResponse ConsoleRouter::AuditPage(Call& call) {
    std::size_t limit = DEFAULT_AUDIT_PAGE;
    if (const std::string* text = call.request.Query("limit")) {
        auto parsed = ParseId(*text);
        // An empty limit, 0 and "abc" all give 400, while a missing one means the default.
        if (!parsed || *parsed < 1) throw ApiError(400, "\"limit\" must be a positive number");
        // Reduced while still a 64-bit number, so 9000 becomes 500 before the conversion to
        // size_t.
        limit = static_cast<std::size_t>(std::min<std::int64_t>(*parsed, AuditLog::MAX_PAGE));
    }
    std::optional<std::int64_t> before;
    // Unlike the limit, an empty value is accepted here and means the newest page. Later pages
    // pass the previous answer's "nextBefore".
    if (const std::string* text = call.request.Query("before"); text && !text->empty()) {
        before = ParseId(*text);
        if (!before) throw ApiError(400, "\"before\" must be an id");
    }
    return Json(200, AuditLog::Page(storage, limit, before));
}

HttpResponse ConsoleRouter::OperatorList(Call&) {
    nlohmann::json list = nlohmann::json::array();
    // Copies chosen fields only, so the password hash in each record stays out of the answer.
    for (const auto& record : OperatorStore::List(storage))
        list.push_back({{"name", record.name},
                        {"role", RoleName(record.role)},
                        {"createdAt", record.createdAt},
                        {"disabled", record.disabled}});
    return Json(200, {{"operators", std::move(list)}});
}

HttpResponse ConsoleRouter::OperatorCreate(Call& call) {
    const auto body = BodyOf(call.request);
    const std::string name = OperatorName(body);
    const OperatorRole role = RoleMember(body);
    const std::string password = PasswordHasher::RandomPassword();
    // Made before the transaction, so the database is not kept waiting for the hash.
    const std::string hash = PasswordHasher::Hash(password);
    bool created = false;
    storage.InTransaction([&](SqlRunner& sql) {
        created = OperatorStore::Create(sql, name, role, hash, call.now);
        if (created)
            AuditLog::Append(sql, AuditEntry{call.now, call.who.name, "operator-create", std::nullopt, name,
                                             std::nullopt, RoleName(role), "ok", call.address});
    });
    // Thrown after the transaction, in which a taken name wrote no audit entry.
    if (!created) throw ApiError(409, "an operator of that name exists");
    // The one time the password is shown; the store has only its hash, and a lost one must be
    // replaced through OperatorPassword.
    return Json(200, {{"name", name}, {"role", RoleName(role)}, {"password", password}});
}

HttpResponse ConsoleRouter::OperatorRoleSet(Call& call) {
    const auto body = BodyOf(call.request);
    const std::string name = OperatorName(body);
    const OperatorRole role = RoleMember(body);
    storage.InTransaction([&](SqlRunner& sql) {
        // Read inside the transaction, so the check, the change and the audited old role all rest
        // on the same record.
        auto record = OperatorStore::Find(sql, name);
        if (!record) throw ApiError(404, "no such operator");
        // Applies only when an active admin would lose the role. The count includes this operator:
        // with two active admins one can step down, with one the answer is 409. Without this,
        // nobody could reach the admin routes any more.
        if (record->role == OperatorRole::Admin && role != OperatorRole::Admin && !record->disabled &&
            OperatorStore::CountActiveAdmins(sql) <= 1)
            throw ApiError(409, "the last admin keeps the admin role");
        OperatorStore::SetRole(sql, record->id, role);
        // Also written when the role stays the same, with equal old and new values.
        AuditLog::Append(sql, AuditEntry{call.now, call.who.name, "operator-role", std::nullopt, name,
                                         RoleName(record->role), RoleName(role), "ok", call.address});
    });
    return Json(200, {{"name", name}, {"role", RoleName(role)}});
}

HttpResponse ConsoleRouter::OperatorDisable(Call& call) {
    const auto body = BodyOf(call.request);
    const std::string name = OperatorName(body);
    storage.InTransaction([&](SqlRunner& sql) {
        auto record = OperatorStore::Find(sql, name);
        if (!record) throw ApiError(404, "no such operator");
        // Disabling twice is not an error: the second call changes and audits nothing and still
        // answers 200.
        if (record->disabled) return;
        // The operator is known to be active by now, so a count of one means this is the last
        // admin.
        if (record->role == OperatorRole::Admin && OperatorStore::CountActiveAdmins(sql) <= 1)
            throw ApiError(409, "the last admin cannot be disabled");
        OperatorStore::Disable(sql, record->id);
        AuditLog::Append(sql, AuditEntry{call.now, call.who.name, "operator-disable", std::nullopt, name, "enabled",
                                         "disabled", "ok", call.address});
    });
    return Json(200, {{"name", name}, {"disabled", true}});
}

HttpResponse ConsoleRouter::OperatorPassword(Call& call) {
    const auto body = BodyOf(call.request);
    const std::string name = OperatorName(body);
    const std::string password = PasswordHasher::RandomPassword();
    const std::string hash = PasswordHasher::Hash(password);
    storage.InTransaction([&](SqlRunner& sql) {
        auto record = OperatorStore::Find(sql, name);
        // An unknown name throws before any write, and the password just made is dropped unseen.
        if (!record) throw ApiError(404, "no such operator");
        OperatorStore::SetPassword(sql, record->id, hash);
        // Never the password itself, nor its hash.
        AuditLog::Append(sql, AuditEntry{call.now, call.who.name, "operator-password", std::nullopt, name, std::nullopt,
                                         std::nullopt, "ok", call.address});
    });
    // Returned only after the transaction has finished, so the operator never sees a password that
    // was not stored.
    return Json(200, {{"name", name}, {"password", password}});
}

}  // namespace GameServer
