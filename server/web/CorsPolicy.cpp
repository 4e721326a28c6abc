/*
 * Decides which cross-origin requests a browser may make and read. AddOrigin fills the list of
 * normalised origins; Preflight and Decorate then check each request against that list through
 * Allows, and its path through MethodFor. Preflight answers the browser's advance question itself,
 * while Decorate adds headers to a response made elsewhere. The list has no lock, so origins must
 * be added before several threads start serving requests.
 */
#include "server/web/CorsPolicy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace GameServer {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower has undefined behaviour for a negative char,
    // which bytes above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns views into `path`, so the caller's text must outlive them. Repeated, leading and
// trailing slashes produce no segments: "/v3//games/" gives "v3" and "games".
std::vector<std::string_view> PathSegments(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        if (path[start] == '/') {
            ++start;
            continue;
        }
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end;
    }
    return parts;
}

// Leaves out '/', '@', '*' and '?', which is how AddOrigin turns down a path, a user part, a
// wildcard or a query.
bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '[' || c == ']' || c == ':';
}

// "a, B ,c" -> each trimmed, lower-cased name; false on an empty name.
bool EachHeader(std::string_view list, const std::vector<std::string_view>& allowed) {
    std::size_t start = 0;
    // With "p, pn" the first round takes 0 to 1, "p", and the second 2 to 5, " pn", trimmed to
    // "pn". The `<=` gives a list ending in a comma one last, empty name.
    while (start <= list.size()) {
        std::size_t end = std::min(list.find(',', start), list.size());
        std::string_view name = list.substr(start, end - start);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        // An empty name, as between the commas of "p,,pn", is passed over and does not fail the
        // list.
        if (!name.empty() && std::find(allowed.begin(), allowed.end(), Lower(name)) == allowed.end()) return false;
        if (end == list.size()) break;
        start = end + 1;
    }
    return true;
}

// Must name the same headers as ALLOWED_HEADERS: Preflight checks a request against this list but
// sends the browser that string. Entries must be lower case, since EachHeader lowers the requested
// name before comparing.
const std::vector<std::string_view>& AllowedHeaderNames() {
    static const std::vector<std::string_view> names = {"accept", "authorization", "content-type", "p", "pn"};
    return names;
}

}  // namespace

bool CorsPolicy::AddOrigin(std::string_view origin, std::string& error) {
    const std::string text = Lower(origin);
    std::string_view rest;
    if (text.rfind("http://", 0) == 0) {
        // `rest` points into `text`, not into the caller's argument, so everything checked below
        // is already in lower case.
        rest = std::string_view(text).substr(7);
    } else if (text.rfind("https://", 0) == 0) {
        rest = std::string_view(text).substr(8);
    } else {
        error = "CORS origin \"" + std::string(origin) + "\" is not an http:// or https:// origin";
        return false;
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), IsHostChar)) {
        error = "CORS origin \"" + std::string(origin) +
                "\" must be scheme://host[:port] with nothing after it (no path, user or wildcard)";
        return false;
    }
    const std::size_t colon = rest.rfind(':');
    // The bracket test is for IPv6 hosts: in "[::1]" the last colon would otherwise make "1]" the
    // port and refuse the origin.
    if (colon != std::string_view::npos && rest.find(']') == std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is no digit, so `end` must reach the end of
        // the port: "80a" parses as 80 but is refused, as are "0", "65536" and the empty port of
        // "host:".
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            error = "CORS origin \"" + std::string(origin) + "\" has a bad port";
            return false;
        }
    }
    // An origin given twice, even in different case, is stored once and still counts as success.
    if (!Allows(text)) origins.push_back(text);
    return true;
}

bool CorsPolicy::Allows(std::string_view origin) const {
    // Browsers send the origin serialised in lower case; an odd one is compared as given.
    return std::find(origins.begin(), origins.end(), Lower(origin)) != origins.end();
}

// The fixed routes need an exact match; leaderboard routes are matched by segment. An empty result
// means the path gets no grant in either Preflight or Decorate.
std::string_view CorsPolicy::MethodFor(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> FIXED = {{
        {"/v1/config/remote", "GET"},
        {"/v3/games/players", "POST"},
        {"/v3/games/players/name", "POST"},
        {"/v4/games/services/login", "POST"},
        {"/v4/games/services/logout", "POST"},
        {"/v3/games/facebook/logout", "POST"},
        {"/v4/eventlog/ad", "POST"},
        {"/v4/eventlog/level", "POST"},
    }};
    for (const auto& [route, method] : FIXED)
        if (path == route) return method;
    // /v3/games/leaderboards/{id}/add|update, .../scopes/{scope}[/friends|country],
    // .../scopes/periodically/info
    const auto parts = PathSegments(path);
    // "/v3/games/leaderboards/12/scopes/3/friends" splits into 7 parts, with the id in parts[3],
    // the scope in parts[5] and "friends" in parts[6], and gives "GET".
    if (parts.size() < 5 || parts[0] != "v3" || parts[1] != "games" || parts[2] != "leaderboards") return {};
    const std::string_view id = parts[3];
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    if (parts.size() == 5 && (parts[4] == "add" || parts[4] == "update")) return "POST";
    if (parts[4] != "scopes") return {};
    // Six parts means a scope and nothing after it; the scope's own value is not examined here.
    if (parts.size() == 6) return "GET";
    if (parts.size() == 7 &&
        (parts[6] == "friends" || parts[6] == "country" || (parts[5] == "periodically" && parts[6] == "info")))
        return "GET";
    return {};
}

std::optional<HttpResponse> CorsPolicy::Preflight(const HttpRequest& request) const {
    if (request.method != "OPTIONS") return std::nullopt;
    const std::string* origin = request.Header("origin");
    const std::string* method = request.Header("access-control-request-method");
    // An OPTIONS request without both headers is no CORS preflight, so it is left to the caller.
    if (!origin || !method) return std::nullopt;
    HttpResponse response;
    response.contentType = "text/plain";
    // Added before the decision so that the 403 carries it too: the answer depends on Origin, and
    // a cache must not hand one origin's answer to another.
    response.headers.emplace_back("Vary", "Origin");
    const std::string_view wanted = MethodFor(request.path);
    const std::string* headers = request.Header("access-control-request-headers");
    // The method is compared exactly, so "post" does not match "POST". A missing headers field
    // asks for no extra headers and passes.
    if (!Allows(*origin) || wanted.empty() || *method != wanted ||
        (headers && !EachHeader(*headers, AllowedHeaderNames()))) {
        response.status = 403;
        return response;
    }
    response.status = 204;
    // Echoes the origin as the browser sent it, because the browser compares this value with its
    // own.
    response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
    response.headers.emplace_back("Access-Control-Allow-Methods", std::string(wanted));
    response.headers.emplace_back("Access-Control-Allow-Headers", ALLOWED_HEADERS);
    response.headers.emplace_back("Access-Control-Max-Age", std::to_string(MAX_AGE_SECONDS));
    return response;
}

void CorsPolicy::Decorate(const HttpRequest& request, HttpResponse& response) const {
    const std::string* origin = request.Header("origin");
    // With no origins configured, responses stay entirely unchanged, without even a Vary header.
    if (!origin || origins.empty()) return;
    // Set even for an origin that gets no grant, since the same URL would answer an allowed origin
    // with different headers.
    response.headers.emplace_back("Vary", "Origin");
    if (!Allows(*origin) || MethodFor(request.path).empty()) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
    // Scripts can read only a short list of response headers across origins, and Retry-After is
    // not on it unless exposed.
    response.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
}

}  // namespace GameServer
