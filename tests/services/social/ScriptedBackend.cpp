/*
 * Answers HTTP requests from a table keyed by path and logs each one it handles. httplib calls
 * Handle on the server's own threads while a test calls SetReply, Requests and Last, so one mutex
 * guards both the table and the log.
 */
#include "tests/services/social/ScriptedBackend.h"

#include "engine/web/BackendAddress.h"

ScriptedBackend::ScriptedBackend()
    : server([this](httplib::Server& s) {
          const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
              Handle(request, response);
          };
          s.Get(".*", handler);
          s.Post(".*", handler);
      }) {
    Engine::BackendAddress::Set(server.BaseUrl());
}

ScriptedBackend::~ScriptedBackend() { Engine::BackendAddress::Set(""); }

void ScriptedBackend::SetReply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex);
    replies[path] = Reply{status, std::move(body)};
}

// Returns a copy made under the lock, so a test can walk it while further requests arrive.
std::vector<ScriptedBackend::Seen> ScriptedBackend::Requests() const {
    std::lock_guard lock(mutex);
    return seen;
}

ScriptedBackend::Seen ScriptedBackend::Last() const {
    std::lock_guard lock(mutex);
    return seen.empty() ? Seen{} : seen.back();
}

void ScriptedBackend::Handle(const httplib::Request& request, httplib::Response& response) {
    Reply reply;
    {
        std::lock_guard lock(mutex);
        Seen record{request.method, request.target, request.path, request.body, std::nullopt};
        if (request.has_header("Authorization")) record.authorization = request.get_header_value("Authorization");
        seen.push_back(std::move(record));
        // A path without an entry keeps the default Reply. Copying the entry lets the lock go
        // before the response is written.
        if (const auto it = replies.find(request.path); it != replies.end()) reply = it->second;
    }
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
}
