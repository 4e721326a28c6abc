/*
 * Opens a plain TCP socket to a port on this machine, pushes the given bytes through it as they
 * are and collects what comes back, with poll bounding the wait for input. The connection is made
 * in the constructor, so a caller checks Open before it sends or reads. RawExchange is the short
 * path: connect, send, end the sending half, then read until the peer closes or goes quiet.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace ServerTests {

/// A loopback TCP connection to the server for bytes no HTTP client would send.
class RawConnection {
public:
    // A failed socket or connect leaves fd at -1 instead of throwing; Open is how the caller
    // learns of it.
    explicit RawConnection(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawConnection() {
        if (fd >= 0) ::close(fd);
    }
    // The descriptor has one owner: a copy would close the same number a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Open() const { return fd >= 0; }
    bool Send(const std::string& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take part of the bytes, so the loop goes on from the first unsent one.
            // MSG_NOSIGNAL makes a write to a closed connection return an error rather than raise
            // SIGPIPE, which would end the test process.
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    /// Everything until the server closes or `wait` passes without a byte.
    std::string ReadUntilClosed(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) const {
        std::string data;
        char buffer[4096];
        while (true) {
            pollfd p{fd, POLLIN, 0};
            // The wait starts anew for each chunk, and a timeout still returns what has arrived so
            // far.
            if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return data;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return data;
            data.append(buffer, static_cast<std::size_t>(n));
        }
    }
    /// The first response's status line, or "" when none arrives within `wait`.
    std::string ReadStatusLine(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) const {
        std::string data;
        char c = 0;
        // One deadline for the whole line, so bytes trickling in cannot stretch the wait.
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (data.find("\r\n") == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            // Byte by byte, so nothing after the line's CRLF is taken from the socket and a later
            // read still finds the headers.
            if (::recv(fd, &c, 1, 0) != 1) return "";
            data += c;
        }
        return data.substr(0, data.find("\r\n"));
    }
    int Fd() const { return fd; }

private:
    int fd = -1;
};

/// One request on a fresh connection; the whole answer (the server closes after it).
inline std::string RawExchange(int port, const std::string& bytes) {
    RawConnection connection(port);
    if (!connection.Open() || !connection.Send(bytes)) return "";
    ::shutdown(connection.Fd(), SHUT_WR);
    return connection.ReadUntilClosed();
}

}  // namespace ServerTests
