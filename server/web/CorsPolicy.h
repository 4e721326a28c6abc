#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/HttpTypes.h"

namespace GameServer {

/// Cross-origin access for a web build hosted elsewhere (`--cors-origin`):
/// the listed origins may call exactly the routes the SDK calls, with the
/// method each route takes and the headers the SDK sends; nothing else is
/// granted. A request from any other origin gets no CORS header at all, so
/// the browser keeps its answer from the page.
class CorsPolicy {
public:
    /// The request headers the SDK sends (lower case).
    static constexpr const char* ALLOWED_HEADERS = "accept, authorization, content-type, p, pn";
    /// How long a browser may keep a preflight's answer.
    static constexpr int MAX_AGE_SECONDS = 600;

    /// Adds an origin ("http[s]://host[:port]", nothing after it). False, and
    /// `error` says why, for anything else ("*" included: grants are per origin).
    bool AddOrigin(std::string_view origin, std::string& error);
    bool Empty() const { return origins.empty(); }
    bool Allows(std::string_view origin) const;

    /// The method the SDK calls `path` with ("GET", "POST"), or "" for a path
    /// that is no route of the SDK's.
    static std::string_view MethodFor(std::string_view path);

    /// The answer to a preflight (OPTIONS with Origin and
    /// Access-Control-Request-Method), or nullopt for any other request. A
    /// preflight that asks for more than the route allows, or comes from
    /// another origin, is answered 403 without a grant.
    std::optional<HttpResponse> Preflight(const HttpRequest& request) const;

    /// Grants an allowed origin's actual request its answer (the allowed
    /// origin, Vary: Origin, the headers a page may read); others get nothing.
    void Decorate(const HttpRequest& request, HttpResponse& response) const;

private:
    std::vector<std::string> origins;  ///< normalised: scheme and host in lower case
};

}  // namespace GameServer
