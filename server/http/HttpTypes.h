#pragma once
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GameServer {

/// A request as the transport hands it to the API, free of any HTTP library.
struct HttpRequest {
    std::string method;
    std::string path;                                        ///< without the query
    std::vector<std::pair<std::string, std::string>> query;  ///< decoded, in order
    /// Names in lower case, each once (a repeated header keeps its last
    /// value). A few per request: a list searched in order beats a tree.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;  ///< the connection's remote address (no port)

    const std::string* Header(std::string_view lowerName) const {
        for (const auto& [k, v] : headers)
            if (k == lowerName) return &v;
        return nullptr;
    }
    void SetHeader(std::string lowerName, std::string value) {
        for (auto& [k, v] : headers) {
            if (k == lowerName) {
                v = std::move(value);
                return;
            }
        }
        headers.emplace_back(std::move(lowerName), std::move(value));
    }
    const std::string* Query(const std::string& name) const {
        for (const auto& [k, v] : query)
            if (k == name) return &v;
        return nullptr;
    }
};

/// An answer's body kept in an open (unlinked) file and sent from there as
/// the connection drains, so a large answer costs a chunk of memory, not its size.
struct BodyFile {
    int fd = -1;
    std::uint64_t size = 0;
    BodyFile() = default;
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;
    ~BodyFile() {
        if (fd >= 0) ::close(fd);
    }
};

struct HttpResponse {
    int status = 200;
    std::string body;
    /// When set, the body is this file's content and `body` is ignored.
    std::shared_ptr<BodyFile> file;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace GameServer
