#include "tests/support/LocalHttpServer.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

LocalHttpServer::LocalHttpServer(const std::function<void(httplib::Server&)>& routes) {
    // A client that goes away mid-answer must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // One request per connection: a kept-alive connection would hold a server
    // thread, and stop() would wait for its idle time-out.
    server.set_keep_alive_max_count(1);
    routes(server);
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test server could not bind");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
    server.stop();
    thread.join();
}
