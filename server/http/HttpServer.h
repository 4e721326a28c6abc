#pragma once
#include "server/api/GameServerApp.h"

namespace GameServer {

/// The HTTP/1.1 transport (RESTinio over standalone Asio, a pool of
/// `--threads` event-loop threads). Run blocks until SIGTERM or SIGINT: the
/// listener then answers new requests 503, lets the requests in flight finish,
/// stores what the event log still holds, and returns 0.
class HttpServer {
public:
    explicit HttpServer(GameServerApp& app) : app(app) {}
    int Run();

private:
    GameServerApp& app;
};

}  // namespace GameServer
