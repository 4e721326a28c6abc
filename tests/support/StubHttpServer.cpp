/*
 * Answers loopback connections one after another with the same status and body, sent as JSON, from
 * a background thread. The constructor is listening and knows its port before the thread starts,
 * or it aborts the process. A request's first line and head are appended together under the mutex
 * that the getters lock for their copies.
 */
#include "tests/support/StubHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace PlatformTest {

StubHttpServer::StubHttpServer(int statusCode, std::string responseBody)
    : status(statusCode), body(std::move(responseBody)) {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 8) != 0 || ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    port = ntohs(address.sin_port);
    thread = std::thread([this] { Serve(); });
}

StubHttpServer::~StubHttpServer() {
    // Set before the shutdown: the accept that fails then returns to the loop condition, which
    // must already see the flag.
    stopping = true;
    // Wakes the blocked accept.
    ::shutdown(listenFd, SHUT_RDWR);
    thread.join();
    ::close(listenFd);
}

std::string StubHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

std::vector<std::string> StubHttpServer::RequestLines() const {
    std::lock_guard lock(mutex);
    return requestLines;
}

std::vector<std::string> StubHttpServer::RequestHeads() const {
    std::lock_guard lock(mutex);
    return requestHeads;
}

void StubHttpServer::Serve() {
    while (!stopping) {
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string request;
        char buffer[4096];
        // Reads up to the blank line and does not wait for a body; body bytes that come along are
        // cut off when the head is stored.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex);
            // If the client closed early, find gives npos and substr stores whatever arrived,
            // possibly an empty string.
            requestLines.push_back(request.substr(0, request.find("\r\n")));
            requestHeads.push_back(request.substr(0, request.find("\r\n\r\n")));
        }
        const std::string response =
            "HTTP/1.1 " + std::to_string(status) + " Stub\r\nContent-Type: application/json\r\n" +
            "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        std::size_t sent = 0;
        // send may take just part of the response, so each round continues at the first unsent
        // byte.
        while (sent < response.size()) {
            const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(client);
    }
}

}  // namespace PlatformTest
