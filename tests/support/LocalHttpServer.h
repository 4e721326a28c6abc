#pragma once
#include <httplib.h>
#include <functional>
#include <string>
#include <thread>

/// A real HTTP server on 127.0.0.1 (any free port) for the length of a test.
/// Routes are registered by `routes` before it starts listening.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
};
