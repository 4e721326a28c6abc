#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace GameServer {

/// A request as the transport hands it to the API, free of any HTTP library.
struct HttpRequest {
    std::string method;
    std::string path;                                        ///< without the query
    std::vector<std::pair<std::string, std::string>> query;  ///< decoded, in order
    std::map<std::string, std::string> headers;              ///< names in lower case
    std::string body;
    std::string peer;  ///< the connection's remote address (no port)

    const std::string* Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
    const std::string* Query(const std::string& name) const {
        for (const auto& [k, v] : query)
            if (k == name) return &v;
        return nullptr;
    }
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace GameServer
