#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PlatformTest {

/// A loopback HTTP server that answers every request with one canned
/// response and records the request lines ("GET /v1/config/remote HTTP/1.1").
class StubHttpServer {
public:
    StubHttpServer(int status, std::string body);
    ~StubHttpServer();
    StubHttpServer(const StubHttpServer&) = delete;
    StubHttpServer& operator=(const StubHttpServer&) = delete;

    /// "http://127.0.0.1:<port>".
    std::string BaseUrl() const;
    std::vector<std::string> RequestLines() const;
    /// Whole request heads (request line and headers) in arrival order.
    std::vector<std::string> RequestHeads() const;

private:
    void Serve();

    int status;
    std::string body;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<std::string> requestLines;
    std::vector<std::string> requestHeads;
    std::thread thread;
};

}  // namespace PlatformTest
