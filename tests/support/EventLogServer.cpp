/*
 * Answers event-log posts from a real local HTTP server while the test steers the outcome. A post
 * passes two gates: it waits while the server is held, is then recorded, and waits again while its
 * path is hung. The rules are read after that, so an answer set during a wait still applies. One
 * mutex guards this state, and one condition variable wakes both gates.
 */
#include "tests/support/EventLogServer.h"

#include <algorithm>

EventLogServer::EventLogServer() {
    server = std::make_unique<LocalHttpServer>([this](httplib::Server& s) {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            auto body = nlohmann::ordered_json::parse(request.body, nullptr, false);
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !held; });
            Post post{request.path,
                      body.is_object() && body.contains("events") ? body["events"] : nlohmann::ordered_json()};
            // A body that fails to parse, or has no events array, counts as -1, so only rules with
            // a negative maxEvents can match it.
            const int size = post.events.is_array() ? static_cast<int>(post.events.size()) : -1;
            posts.push_back(std::move(post));
            const auto isHung = [&] {
                return std::find(hungPaths.begin(), hungPaths.end(), request.path) != hungPaths.end();
            };
            released.wait(lock, [&] { return !isHung(); });
            int status = 200;
            std::string retryAfter;
            // There is no early exit, so the last matching rule wins. With 503 for any size and
            // then 413 above 2, three events get 413 and two get 503.
            for (const Rule& rule : rules)
                if (rule.path == request.path && (rule.maxEvents < 0 || size > rule.maxEvents)) {
                    status = rule.status;
                    retryAfter = rule.retryAfter;
                }
            response.status = status;
            if (!retryAfter.empty()) response.set_header("Retry-After", retryAfter);
            response.set_content(status == 200 ? "{}" : "{\"error\":\"refused\"}", "application/json");
        };
        s.Post("/v4/eventlog/ad", handler);
        s.Post("/v4/eventlog/level", handler);
    });
}

// Blocked handlers must be let go first, because destroying the server joins its thread, which
// waits for them.
EventLogServer::~EventLogServer() {
    {
        std::lock_guard lock(mutex);
        hungPaths.clear();
    }
    Hold(false);
    server.reset();
}

void EventLogServer::Answer(const std::string& path, int status, int maxEvents, const std::string& retryAfter) {
    std::lock_guard lock(mutex);
    rules.push_back({path, status, maxEvents, retryAfter});
}

void EventLogServer::Hang(const std::string& path, bool hung) {
    {
        std::lock_guard lock(mutex);
        std::erase(hungPaths, path);
        if (hung) hungPaths.push_back(path);
    }
    released.notify_all();
}

void EventLogServer::Hold(bool value) {
    {
        std::lock_guard lock(mutex);
        held = value;
    }
    released.notify_all();
}

std::vector<EventLogServer::Post> EventLogServer::Posts(const std::string& path) const {
    std::lock_guard lock(mutex);
    std::vector<Post> out;
    for (const Post& post : posts)
        if (path.empty() || post.path == path) out.push_back(post);
    return out;
}

std::size_t EventLogServer::Count(const std::string& path) const { return Posts(path).size(); }
