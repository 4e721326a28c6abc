#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "server/http/HttpTypes.h"

namespace GameServer {

/// Serves a web build from a folder (`--web-root`), so the game and its
/// backend share one origin: GET and HEAD of files under the root, "/" and
/// folders as their index.html, with the cross-origin isolation headers a
/// threaded build needs and the build's precompressed copies (FILE.br,
/// FILE.gz) to browsers that accept them. Nothing outside the root is ever
/// read: a path with a "." or ".." segment, a backslash or a NUL is refused,
/// and a symbolic link that resolves outside the root is no file.
class StaticFiles {
public:
    /// Files larger than this are not served (a web build's largest is a few MB).
    static constexpr std::uintmax_t MAX_FILE_BYTES = 256u << 20;

    /// The root must be an existing folder; nullopt, and `error` says why, otherwise.
    static std::optional<StaticFiles> Open(const std::filesystem::path& root, std::string& error);

    /// The answer for `request`, or nullopt when it is no GET or HEAD of a file
    /// under the root (the API answers those). A refused path answers 400.
    std::optional<HttpResponse> Serve(const HttpRequest& request) const;

    const std::filesystem::path& Root() const { return root; }

private:
    explicit StaticFiles(std::filesystem::path canonicalRoot) : root(std::move(canonicalRoot)) {}
    /// The canonical file for a decoded, checked relative path; nullopt outside the root or when missing.
    std::optional<std::filesystem::path> Inside(const std::filesystem::path& relative) const;

    std::filesystem::path root;  ///< canonical
};

}  // namespace GameServer
