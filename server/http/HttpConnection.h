#pragma once
#include <array>
#include <asio.hpp>
#include <atomic>
#include <memory>
#include <string>

#include "server/api/GameServerApp.h"
#include "server/http/RequestParser.h"

namespace GameServer {

/// What all connections of one server share: limits and counts.
struct ConnectionShared {
    explicit ConnectionShared(const ServerOptions& options)
        : bodyBudget(static_cast<std::int64_t>(options.maxInflightBodyMb) << 20),
          headerTimeout(options.headerTimeoutSeconds),
          bodyTimeout(options.bodyTimeoutSeconds),
          idleTimeout(options.idleTimeoutSeconds) {}

    int maxConnections = 0;
    /// Connections beyond the limit still get an answer (health, or 503) while these last.
    static constexpr int OVER_LIMIT_RESERVE = 64;
    std::atomic<int> connections{0};
    std::atomic<std::int64_t> bodyBytes{0};  ///< reserved by bodies being read
    const std::int64_t bodyBudget;
    std::atomic<int> busy{0};  ///< requests read and not yet answered
    std::atomic<bool> closing{false};
    std::atomic<std::uint64_t> acceptErrors{0};
    const std::chrono::seconds headerTimeout;
    const std::chrono::seconds bodyTimeout;
    const std::chrono::seconds idleTimeout;
};

/// One client connection on its event loop: reads requests with
/// RequestParser, refuses what is over a limit from the headers alone, hands
/// the request to the app (which may answer on a worker thread), writes the
/// answers in order, and closes on errors, time-outs and when asked.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    /// `console`: a connection to the console's listener (--admin-listen), answered by the console only.
    HttpConnection(GameServerApp& app, ConnectionShared& shared, asio::ip::tcp::socket socket, bool console = false);
    ~HttpConnection();
    void Start();

private:
    GameServerApp& app;
    ConnectionShared& shared;
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    RequestParser parser;
    std::array<char, 16 * 1024> buffer{};
    std::size_t bufferStart = 0;
    std::size_t bufferEnd = 0;
    std::int64_t reserved = 0;  ///< body bytes this request holds of the budget
    bool overLimit = false;     ///< accepted beyond --max-connections: one answer, then closed
    bool handling = false;
    bool console = false;
    bool closeAfter = false;
    std::string peer;
    std::string out;

    void Read();
    void Parse();
    /// What to do once the headers are in: false when the request was refused.
    bool OnHeaders();
    void Dispatch();
    void Answer(HttpResponse response, bool head);
    // The body of a file answer, a chunk at a time, then Answered.
    void SendFile(std::shared_ptr<BodyFile> file, std::uint64_t offset);
    // After the whole answer: the next request, or the close.
    void Answered(const asio::error_code& error);
    void Refuse(int status, const std::string& message, int retryAfter = 0, long long limit = -1);
    void Release();
    void ArmTimer(std::chrono::seconds after, bool answer408);
    /// Stops reading, lets the answer leave, then closes.
    void Shutdown();
    void Drain();
};

}  // namespace GameServer
