/*
 * Serves the console's static page, or a short HTML page when it cannot. The files are opened
 * once, at construction, and Serve only reads that result: a wrong method gives 405, unopened
 * files 503 and an unknown file 404.
 */
#include "server/console/ConsoleFiles.h"

#include <spdlog/spdlog.h>

namespace GameServer {
namespace {

// The title and text enter the HTML unescaped, so pass fixed text, as the callers here do.
HttpResponse PlainPage(int status, const std::string& title, const std::string& text) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                    "</title></head>\n<body><h1>" + title + "</h1>\n<p>" + text + "</p></body></html>\n";
    return response;
}

}  // namespace

ConsoleFiles::ConsoleFiles(const std::filesystem::path& where) : folder(where) {
    std::string error;
    files = StaticFiles::Open(folder, error);
    // Not fatal: the server still starts, and Serve answers 503.
    if (!files) spdlog::warn("console: no page files in {}", folder.string());
}

HttpResponse ConsoleFiles::Serve(const HttpRequest& request) const {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse refused = PlainPage(405, "Method not allowed", "The console's files are only read.");
        refused.headers.emplace_back("Allow", "GET, HEAD");
        return refused;
    }
    if (!files)
        return PlainPage(503, "Console not built",
                         "The operator console's files are not built: build the console's page, or start the "
                         "server with --admin-files pointing at them. The console's API under /admin/api/ works "
                         "without them.");
    HttpRequest inner = request;
    // Only "/admin" is cut and the slash stays: "/admin/app.js" becomes "/app.js", and "/admin/"
    // becomes "/".
    inner.path = request.path.substr(std::string_view("/admin").size());
    if (auto response = files->Serve(inner)) return std::move(*response);
    return PlainPage(404, "Not found", "The console has no such file.");
}

}  // namespace GameServer
