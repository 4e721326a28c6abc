// The HTTP transport itself: keep-alive connections whose request bodies
// arrive in packets of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using TransportTest = ServerTest;

// Reads one response with a Content-Length body; "" when the connection closed first.
std::string ReadResponse(int fd) {
    std::string data;
    char buffer[4096];
    while (true) {
        auto end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            auto at = data.find("Content-Length: ");
            std::size_t length = at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
            if (data.size() >= end + 4 + length) return data.substr(0, end + 4 + length);
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return "";
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST_F(TransportTest, BodiesSentApartFromTheirHeadersOnAKeptConnection) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string body = RegistrationBody();
    for (int i = 0; i < 60; ++i) {
        std::string head = "POST /v3/games/players HTTP/1.1\r\nHost: x\r\npn: " + game +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n";
        ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        // The previous answer's write may complete in between: the body must
        // still be read as this request's body.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 5)));
        ASSERT_EQ(::send(fd, body.data(), body.size(), 0), static_cast<ssize_t>(body.size()));
        std::string response = ReadResponse(fd);
        ASSERT_TRUE(response.starts_with("HTTP/1.1 200")) << "request " << i << ": " << response;
    }
    ::close(fd);
}

}  // namespace
}  // namespace ServerTests
