/*
 * Finds the route for a request and prints the route list as Markdown. Match tries the rows in
 * order, and MatchPattern compares one pattern with the path and collects its parameters. A path
 * that matches under the wrong method is remembered, so the caller can tell 405 from 404.
 */
#include "server/api/RouteTable.h"

#include <sstream>

namespace GameServer {
namespace {

/// Matches `path` against `pattern` segment by segment, collecting the {parameters}.
bool MatchPattern(std::string_view pattern, std::string_view path, std::vector<std::string>& params) {
    // Cleared on each attempt, since a row that failed halfway may have left parameters behind.
    params.clear();
    if (pattern.empty() || path.empty() || pattern[0] != '/' || path[0] != '/') return false;
    std::size_t p = 1;
    std::size_t q = 1;
    while (true) {
        // find returns npos at the last segment, and min turns that into the end of the text.
        std::size_t pEnd = std::min(pattern.find('/', p), pattern.size());
        std::size_t qEnd = std::min(path.find('/', q), path.size());
        std::string_view want = pattern.substr(p, pEnd - p);
        std::string_view have = path.substr(q, qEnd - q);
        if (want.size() >= 2 && want.front() == '{' && want.back() == '}') {
            // An empty segment never fills a parameter: "/games/" does not match "/games/{id}".
            if (have.empty()) return false;
            params.emplace_back(have);
        } else if (want != have) {
            return false;
        }
        bool patternDone = pEnd == pattern.size();
        bool pathDone = qEnd == path.size();
        // Both must end at the same segment, so pattern "/a" refuses "/a/" and "/a/b".
        if (patternDone || pathDone) return patternDone && pathDone;
        p = pEnd + 1;
        q = qEnd + 1;
    }
}

const char* AuthText(AuthKind kind) {
    switch (kind) {
        case AuthKind::None: return "none";
        case AuthKind::GameOrDefault: return "pn optional";
        case AuthKind::Game: return "pn";
        case AuthKind::Player: return "pn + Bearer secret";
    }
    return "";
}

}  // namespace

RouteMatch RouteTable::Match(std::string_view method, std::string_view path) const {
    RouteMatch match;
    std::vector<std::string> params;
    for (const auto& row : rows) {
        if (!MatchPattern(row.pattern, path, params)) continue;
        bool allowed = method == row.method || (row.method == "GET" && method == "HEAD");
        if (allowed) {
            // Points into the table's own rows, so a match must not outlive the table.
            match.route = &row;
            match.methodAllowed = true;
            match.params = std::move(params);
            return match;
        }
        // The search goes on, as a later row may have the same path with the right method. The
        // parameters stay empty in this case.
        if (!match.route) match.route = &row;  // 405 under the first pattern that matched
    }
    return match;
}

std::string RouteTable::Markdown() const {
    std::ostringstream out;
    out << "| Method | Path | Auth | Body limit | Runs on | What |\n|---|---|---|---|---|---|\n";
    for (const auto& row : rows) {
        out << "| " << (row.method == "GET" ? "GET, HEAD" : row.method) << " | `" << row.pattern << "` | "
            << AuthText(row.auth) << " | " << (row.body == BodyLimit::EventLog ? "event log" : "--max-body") << " | "
            << (row.run == RouteRun::Inline ? "event loop" : "worker pool") << " | " << row.summary << " |\n";
    }
    return out.str();
}

}  // namespace GameServer
