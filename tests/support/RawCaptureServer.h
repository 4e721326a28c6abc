#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/// A bare TCP listener on 127.0.0.1 that records each request byte for byte
/// and answers with one fixed response. Unlike a real HTTP server it accepts
/// any method text, so it shows exactly what left the client.
class RawCaptureServer {
public:
    struct Captured {
        std::string requestLine;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        /// Values of every header with this name (names compare without case).
        std::vector<std::string> HeaderValues(const std::string& name) const;
        std::optional<std::string> Header(const std::string& name) const;
    };

    explicit RawCaptureServer(std::string response =
                                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\nok");
    ~RawCaptureServer();
    RawCaptureServer(const RawCaptureServer&) = delete;
    RawCaptureServer& operator=(const RawCaptureServer&) = delete;

    std::string BaseUrl() const;
    std::vector<Captured> Requests() const;

private:
    void Serve();
    void HandleConnection(int fd);

    std::string response;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<Captured> requests;
    std::thread thread;
};
