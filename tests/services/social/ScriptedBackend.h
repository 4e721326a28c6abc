#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/LocalHttpServer.h"

/// An HTTP server on 127.0.0.1 that records every request and answers each
/// path with the reply set for it (default: 200 "{}"). Becomes the backend
/// address while it lives.
class ScriptedBackend {
public:
    struct Seen {
        std::string method;
        std::string target;  // path and raw query, as sent
        std::string path;
        std::string body;
        std::optional<std::string> authorization;
    };
    struct Reply {
        int status = 200;
        std::string body = "{}";
    };

    ScriptedBackend();
    ~ScriptedBackend();
    ScriptedBackend(const ScriptedBackend&) = delete;
    ScriptedBackend& operator=(const ScriptedBackend&) = delete;

    void SetReply(const std::string& path, int status, std::string body);
    std::vector<Seen> Requests() const;
    /// The last request, or an empty record when none came.
    Seen Last() const;

private:
    void Handle(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<Seen> seen;
    LocalHttpServer server;  // last: stops before the state above goes
};
