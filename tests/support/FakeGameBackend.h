#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/LocalHttpServer.h"

namespace SdkTest {

/// The backend's registration and rename on 127.0.0.1, recording what
/// arrives and answering what the test sets.
class FakeGameBackend {
public:
    struct Request {
        std::string path;
        std::string body;
        std::optional<std::string> authorization;
    };
    struct Reply {
        int status = 200;
        std::string body;
    };

    FakeGameBackend();

    std::string BaseUrl() const { return server.BaseUrl(); }
    /// The answer to registrations from now on.
    void SetRegistrationReply(Reply reply);
    void SetRenameReply(Reply reply);
    std::vector<Request> Requests() const;
    std::size_t Count(const std::string& path) const;

private:
    mutable std::mutex mutex;
    Reply registration{200, R"({"playerId": 42, "deviceId": "dev-42", "name": "Player 42"})"};
    Reply rename{200, "{}"};
    std::vector<Request> requests;
    LocalHttpServer server;
};

}  // namespace SdkTest
