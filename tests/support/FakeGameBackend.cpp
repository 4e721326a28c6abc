/*
 * Serves the registration and rename routes with replies the test can swap at any time, and logs
 * each request. One handler covers both routes and picks the reply by a flag. Server threads and
 * the test share the log and replies under one mutex. The server is the last member, so it starts
 * after the state its handlers use and stops before that state is destroyed.
 */
#include "tests/support/FakeGameBackend.h"

namespace SdkTest {

FakeGameBackend::FakeGameBackend()
    : server([this](httplib::Server& routes) {
          const auto handle = [this](const httplib::Request& request, httplib::Response& response, bool isRename) {
              Reply reply;
              {
                  // The reply is copied under the lock, so a test replacing it meanwhile cannot
                  // change an answer half-way.
                  std::lock_guard lock(mutex);
                  Request seen{request.path, request.body, std::nullopt};
                  // Without the header the field stays nullopt, which lets a test tell a missing
                  // header from an empty one.
                  if (request.has_header("Authorization"))
                      seen.authorization = request.get_header_value("Authorization");
                  requests.push_back(std::move(seen));
                  reply = isRename ? rename : registration;
              }
              response.status = reply.status;
              response.set_content(reply.body, "application/json");
          };
          routes.Post("/v3/games/players", [handle](const auto& q, auto& r) { handle(q, r, false); });
          routes.Post("/v3/games/players/name", [handle](const auto& q, auto& r) { handle(q, r, true); });
      }) {}

void FakeGameBackend::SetRegistrationReply(Reply reply) {
    std::lock_guard lock(mutex);
    registration = std::move(reply);
}

void FakeGameBackend::SetRenameReply(Reply reply) {
    std::lock_guard lock(mutex);
    rename = std::move(reply);
}

std::vector<FakeGameBackend::Request> FakeGameBackend::Requests() const {
    // Returns a copy, so the caller can walk it while further requests arrive.
    std::lock_guard lock(mutex);
    return requests;
}

std::size_t FakeGameBackend::Count(const std::string& path) const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& r : requests) n += r.path == path ? 1 : 0;
    return n;
}

}  // namespace SdkTest
