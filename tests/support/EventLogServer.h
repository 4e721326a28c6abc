#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/LocalHttpServer.h"

/// The backend's event-log routes on 127.0.0.1: records every POST and
/// answers with the status set for its path (200 unless told otherwise).
class EventLogServer {
public:
    struct Post {
        std::string path;
        nlohmann::ordered_json events;  // the "events" array
    };

    EventLogServer();
    ~EventLogServer();
    std::string BaseUrl() const { return server->BaseUrl(); }

    /// Status for every later answer on `path`; with `maxEvents` >= 0, only
    /// batches larger than that get it (smaller ones get 200).
    /// A non-empty `retryAfter` is sent as the "Retry-After" header.
    void Answer(const std::string& path, int status, int maxEvents = -1, const std::string& retryAfter = "");
    /// While held, answers wait (an upload stays in flight).
    void Hold(bool held);
    /// While hung, posts to `path` are recorded and then get no answer at
    /// all (a server that never ends the request); other paths answer.
    void Hang(const std::string& path, bool hung);

    /// Every POST, or those to one path.
    std::vector<Post> Posts(const std::string& path = "") const;
    std::size_t Count(const std::string& path = "") const;

private:
    struct Rule {
        std::string path;
        int status;
        int maxEvents;
        std::string retryAfter;
    };
    std::vector<std::string> hungPaths;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::vector<Rule> rules;
    std::vector<Post> posts;
    std::unique_ptr<LocalHttpServer> server;
};
