/*
 * Serves loopback connections one at a time on a background thread: read a request, store it, send
 * the fixed response, close. The constructor binds and listens before it starts the thread, so the
 * base URL is valid and clients can connect as soon as it returns. Callers get copies of the
 * stored requests, taken under the mutex that the thread holds to append. The destructor sets the
 * stop flag, joins the thread and only then closes the listening socket.
 */
#include "tests/support/RawCaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// Reads what is available within `waitMs`; false on close, error or time-out.
bool ReadSome(int fd, std::string& into, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::vector<std::string> RawCaptureServer::Captured::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) values.push_back(value);
    }
    return values;
}

std::optional<std::string> RawCaptureServer::Captured::Header(const std::string& name) const {
    auto values = HeaderValues(name);
    if (values.empty()) return std::nullopt;
    return values.front();
}

RawCaptureServer::RawCaptureServer(std::string cannedResponse) : response(std::move(cannedResponse)) {
    listenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 16) != 0 ||
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listenFd);
        throw std::runtime_error("bind/listen failed");
    }
    port = ntohs(address.sin_port);
    thread = std::thread(&RawCaptureServer::Serve, this);
}

RawCaptureServer::~RawCaptureServer() {
    stop = true;
    thread.join();
    close(listenFd);
}

std::string RawCaptureServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

std::vector<RawCaptureServer::Captured> RawCaptureServer::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

void RawCaptureServer::Serve() {
    while (!stop) {
        pollfd p{listenFd, POLLIN, 0};
        // Gives up after 20 ms so that the stop flag is looked at even when nobody connects.
        if (poll(&p, 1, 20) <= 0) continue;
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        HandleConnection(fd);
        close(fd);
    }
}

void RawCaptureServer::HandleConnection(int fd) {
    std::string raw;
    std::size_t headerEnd = std::string::npos;
    // Searches the whole text again after each read, since the blank line may be split between two
    // reads. If it does not come before a close or a 2-second silence, nothing is recorded and no
    // response is sent.
    while ((headerEnd = raw.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadSome(fd, raw, 2000)) return;
    }
    Captured captured;
    std::size_t lineStart = 0;
    bool firstLine = true;
    while (lineStart < headerEnd) {
        std::size_t lineEnd = raw.find("\r\n", lineStart);
        std::string line = raw.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (firstLine) {
            captured.requestLine = line;
            firstLine = false;
            continue;
        }
        const std::size_t colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Without a colon, npos makes substr keep the whole line as the name, and the value stays
        // empty.
        captured.headers.emplace_back(line.substr(0, colon), value);
    }
    std::size_t bodyLength = 0;
    if (auto length = captured.Header("Content-Length")) bodyLength = std::stoul(*length);
    std::string body = raw.substr(headerEnd + 4);
    // The header reads may already have brought in some of the body, so only the rest is awaited.
    // On a close or time-out the short body is recorded as it is.
    while (body.size() < bodyLength && ReadSome(fd, body, 2000)) {
    }
    captured.body = body;
    {
        // Stored before the response goes out, so a client that has its answer can find its
        // request in Requests().
        std::lock_guard lock(mutex);
        requests.push_back(std::move(captured));
    }
    send(fd, response.data(), response.size(), MSG_NOSIGNAL);
}
