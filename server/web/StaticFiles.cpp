/*
 * Answers GET and HEAD requests with files from one web root. Serve decodes the request path,
 * turns it into a relative path of plain segments, and has Inside resolve that on disk and confirm
 * the result lies under the root. It then prefers a compressed copy lying beside the file if the
 * browser accepts one, and reads the chosen file into the response. A malformed path gets a 400,
 * while nullopt means there is nothing to serve and leaves the answer to the caller. Open must
 * supply a canonical root, because Inside compares resolved paths with it.
 */
#include "server/web/StaticFiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace GameServer {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; nullopt for a broken escape.
std::optional<std::string> Decode(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        // Both digits must exist: in "/a%4" the escape starts at 2 and the size is 4, so 2 + 2 >=
        // 4 refuses it.
        if (i + 2 >= path.size()) return std::nullopt;
        const int hi = HexValue(path[i + 1]), lo = HexValue(path[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Decoding happens once, so "%252e" becomes the
        // literal text "%2e", and it happens before Relative, which therefore sees "%2e%2e" as
        // "..".
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own increment steps past the percent sign.
        i += 2;
    }
    return out;
}

// A decoded request path as a relative path of plain segments; nullopt for
// anything that could name something else ("..", ".", "\", NUL, empty segments inside).
std::optional<std::filesystem::path> Relative(std::string_view decoded) {
    if (decoded.empty() || decoded.front() != '/') return std::nullopt;
    std::filesystem::path relative;
    std::size_t start = 1;
    while (start <= decoded.size()) {
        const std::size_t end = std::min(decoded.find('/', start), decoded.size());
        const std::string_view segment = decoded.substr(start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (segment.find('\\') != std::string_view::npos || segment.find('\0') != std::string_view::npos)
            return std::nullopt;
        // Only the last segment may be empty: "/a/" is accepted and names the same path as "/a",
        // while "/a//b" is refused.
        if (segment.empty() && end != decoded.size()) return std::nullopt;
        if (!segment.empty()) relative /= std::string(segment);
        if (end == decoded.size()) break;
        start = end + 1;
    }
    // For "/" this is an empty path, not nullopt; Inside then resolves it to the root folder and
    // its index.html.
    return relative;
}

std::string ContentType(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> TYPES = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    }};
    // Only the last extension counts and case matters, so "APP.JS" falls through to
    // application/octet-stream.
    const std::string extension = file.extension().string();
    for (const auto& [ext, type] : TYPES)
        if (extension == ext) return std::string(type);
    return "application/octet-stream";
}

// True when the Accept-Encoding list names `coding` with a q above 0.
bool Accepts(const std::string* acceptEncoding, std::string_view coding) {
    if (!acceptEncoding) return false;
    std::string_view list = *acceptEncoding;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        std::string_view item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        const std::size_t semicolon = item.find(';');
        std::string_view name = item.substr(0, semicolon);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Names are compared exactly, so "*" matches no coding and the uncompressed file is sent,
        // which is a valid answer.
        if (name == coding) {
            if (semicolon == std::string_view::npos) return true;
            const std::string params(item.substr(semicolon + 1));
            const std::size_t q = params.find("q=");
            // "br;q=0" explicitly refuses the coding and gives false; "gzip;q=0.5" gives true, as
            // does a parameter list without "q=".
            return q == std::string::npos || std::strtod(params.c_str() + q + 2, nullptr) > 0.0;
        }
        start = end + 1;
    }
    return false;
}

bool ReadFile(const std::filesystem::path& file, std::string& out) {
    // Binary mode keeps the bytes as they are on platforms that translate line endings in text
    // mode.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = std::move(text).str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace

std::optional<StaticFiles> StaticFiles::Open(const std::filesystem::path& root, std::string& error) {
    std::error_code ec;
    // canonical resolves symbolic links and needs an existing path, so a missing root ends in the
    // error below.
    const std::filesystem::path canonical = std::filesystem::canonical(root, ec);
    if (ec || !std::filesystem::is_directory(canonical, ec)) {
        error = "web root \"" + root.string() + "\" is no folder";
        return std::nullopt;
    }
    return StaticFiles(canonical);
}

// Resolves a path under the root to an existing regular file, or nullopt. Serve uses it for the
// requested file and again for each compressed copy, so both obey the same boundary.
std::optional<std::filesystem::path> StaticFiles::Inside(const std::filesystem::path& relative) const {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(root / relative, ec);
    if (ec) return std::nullopt;
    // Symbolic links are followed, but only to somewhere under the root.
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // The comparison goes by path component, not by character: with root /srv/web, the file
    // /srv/web2/a differs at the second component, though its text starts the same.
    if (rootEnd != root.end()) return std::nullopt;
    // index.html may itself be a symbolic link, so it is resolved anew and the boundary is tested
    // a second time below.
    if (std::filesystem::is_directory(file, ec)) file = std::filesystem::canonical(file / "index.html", ec);
    // Keeps out pipes and devices, which might block a read or never end, as well as a folder
    // named index.html.
    if (ec || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto [again, unused] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (again != root.end()) return std::nullopt;
    return file;
}

std::optional<HttpResponse> StaticFiles::Serve(const HttpRequest& request) const {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    HttpResponse response;
    const auto decoded = Decode(request.path);
    const auto relative = decoded ? Relative(*decoded) : std::nullopt;
    if (!relative) {
        response.status = 400;
        response.contentType = "text/plain";
        response.body = "bad path\n";
        return response;
    }
    const auto file = Inside(*relative);
    if (!file) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(*file, ec);
    // The limit is measured on the uncompressed file, even when a smaller copy ends up being sent.
    if (ec || size > MAX_FILE_BYTES) return std::nullopt;

    // The smallest encoding the browser takes, from the build's own copies.
    std::filesystem::path sent = *file;
    std::string encoding;
    const std::string* accept = request.Header("accept-encoding");
    // The order sets the preference: br is tried before gzip whatever q values the browser gave.
    // If the .br copy is absent, the loop goes on to .gz, and without either the plain file is
    // sent.
    for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        if (!Accepts(accept, coding)) continue;
        std::filesystem::path copy = *file;
        copy += suffix;
        // The copy is made relative to the root again because Inside takes such paths; a copy that
        // links outside the root is thereby passed over.
        const auto inside = Inside(std::filesystem::relative(copy, root, ec));
        if (!ec && inside) {
            sent = *inside;
            encoding = coding;
            break;
        }
    }
    if (!ReadFile(sent, response.body)) return std::nullopt;
    // The file is read for HEAD as well, so an unreadable file gives the same result as for GET.
    if (request.method == "HEAD") response.body.clear();
    // Uses the original name, not `sent`: "app.js.br" would be typed by ".br" and the browser
    // would not treat it as a script.
    response.contentType = ContentType(*file);
    if (!encoding.empty()) response.headers.emplace_back("Content-Encoding", encoding);
    // Also needed on the uncompressed answer, or a cache could reuse one encoding for a browser
    // that asked for another.
    response.headers.emplace_back("Vary", "Accept-Encoding");
    // This header and the next together make the page cross-origin isolated, which browsers
    // require for SharedArrayBuffer and so for WebAssembly threads.
    response.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    response.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
    response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
    // File names carry no hash: a browser asks again each time (the service worker keeps them offline).
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

}  // namespace GameServer
