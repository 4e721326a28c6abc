// The HTTP transport itself: keep-alive connections whose request bodies
// arrive in packets of their own, and the port its event loops share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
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

TEST_F(TransportTest, ASecondServerOnAPortInUseIsRefusedNotShared) {
    // Each event loop listens on the port through SO_REUSEPORT; a second
    // server of the same user must still fail to start there, not quietly
    // take half of the connections.
    auto folder = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("second");
    std::filesystem::create_directories(folder);
    std::string command = "timeout 20 '" + GameServerProcess::ServerBinary().string() + "' --listen 127.0.0.1 --port " +
                          std::to_string(server->Port()) + " --threads 2 --data-dir '" + folder.string() +
                          "' --storage 'sqlite:" + (folder / "db.sqlite").string() + "' > '" +
                          (folder / "log").string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream log(folder / "log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("server failed"), std::string::npos) << text;
    EXPECT_EQ(Get("/healthz").status, 200);  // the first one still answers
}

}  // namespace
}  // namespace ServerTests
