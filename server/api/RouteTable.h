#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "server/api/ServerContext.h"
#include "server/http/HttpTypes.h"

namespace GameServer {

class GameServerApp;
struct RouteSpec;

/// What a route needs before its handler runs.
enum class AuthKind {
    None,           ///< health, readiness, metrics
    GameOrDefault,  ///< "pn" names the game; without it the default game
    Game,           ///< "pn" must name a known game
    Player,         ///< "pn" and the player's secret (checked by the handler)
};

/// Which body limit a route has.
enum class BodyLimit {
    Small,     ///< --max-body
    EventLog,  ///< the event-log limit (at least 1 MiB)
};

/// Where the handler runs: on the event loop (never waits on storage) or
/// on the bounded worker pool.
enum class RouteRun { Inline, Worker };

/// A matched request: its route, the pattern's {parameters} in order, and
/// its game once resolved.
struct RouteCall {
    const HttpRequest& request;
    const RouteSpec& route;
    std::vector<std::string> params;
    Game game{};
};

using RouteHandler = HttpResponse (GameServerApp::*)(RouteCall&);

/// One route: method, path pattern ({name} matches one non-empty segment),
/// handler, auth kind, body limit and where it runs. A GET route answers
/// HEAD too.
struct RouteSpec {
    std::string_view method;
    std::string_view pattern;
    RouteHandler handler;
    AuthKind auth;
    BodyLimit body;
    RouteRun run;
    std::string_view summary;
};

/// The outcome of matching a request against the table.
struct RouteMatch {
    const RouteSpec* route = nullptr;  ///< null: no pattern matches the path
    bool methodAllowed = false;        ///< false: the path matches, the method does not (405)
    std::vector<std::string> params;
    /// The metrics' and access log's name: the pattern, or "other".
    std::string_view Label() const { return route ? route->pattern : std::string_view("other"); }
};

/// The routes, in order; the first row whose pattern and method match wins.
class RouteTable {
public:
    explicit RouteTable(std::vector<RouteSpec> rows) : rows(std::move(rows)) {}
    RouteMatch Match(std::string_view method, std::string_view path) const;
    const std::vector<RouteSpec>& Rows() const { return rows; }
    /// The route list as a Markdown table (docs/server.md carries it).
    std::string Markdown() const;

private:
    std::vector<RouteSpec> rows;
};

}  // namespace GameServer
