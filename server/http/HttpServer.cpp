#include "server/http/HttpServer.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/http/HttpConnection.h"

namespace GameServer {
namespace {

using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

/// Descriptors kept for storage, logs and the over-limit answers.
constexpr int DESCRIPTOR_RESERVE = 128;

// Written beside the target and renamed over it, so a reader polling for the file never sees it
// half written. The inner scope closes the stream before the rename.
void WritePortFile(const std::filesystem::path& file, int port) {
    std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << port << "\n";
    }
    std::filesystem::rename(temp, file);
}

asio::ip::address ListenAddress(const std::string& listen) {
    // The names RESTinio itself accepts besides addresses.
    if (listen == "localhost") return asio::ip::address_v4::loopback();
    if (listen == "ip6-localhost") return asio::ip::address_v6::loopback();
    // Anything else must be a numeric address. Other text throws a system_error, which Run logs
    // before returning 1.
    return asio::ip::make_address(listen);
}

/// Raises the descriptor limit to the hard limit; the connection limit
/// that leaves the reserve free.
int RaiseDescriptorLimit(int configured) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    long usable = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 24)) - 2 * DESCRIPTOR_RESERVE;
    int fromLimit = static_cast<int>(std::max<long>(16, usable));
    if (configured > 0) return configured;
    return fromLimit;
}

/// One event loop: its own io_context run by one thread, with its own
/// listener on the shared port (SO_REUSEPORT); connections stay on it.
struct Loop {
    asio::io_context io{1};
    /// Keeps run() going while a request is on the worker pool and nothing waits on the loop itself.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    asio::steady_timer retry{io};
    std::thread thread;
};

class Listener {
public:
    Listener(GameServerApp& app, ConnectionShared& shared, bool console = false)
        : app(app), shared(shared), console(console) {}

    /// Opens one listener per loop on `port` (0: one picked for them all).
    std::uint16_t Open(std::size_t loops, const std::string& listen, std::uint16_t port) {
        asio::ip::tcp::endpoint endpoint(ListenAddress(listen), port);
        {
            // Bound once without sharing first, so a port another server holds is refused.
            asio::io_context probeIo;
            asio::ip::tcp::acceptor probe(probeIo);
            probe.open(endpoint.protocol());
            probe.set_option(asio::ip::tcp::acceptor::reuse_address(true));
            probe.bind(endpoint);
            endpoint.port(probe.local_endpoint().port());
        }
        for (std::size_t i = 0; i < loops; ++i) {
            auto loop = std::make_unique<Loop>();
            loop->acceptor = std::make_unique<asio::ip::tcp::acceptor>(loop->io);
            loop->acceptor->open(endpoint.protocol());
            loop->acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
            loop->acceptor->set_option(ReusePort(true));
            loop->acceptor->bind(endpoint);
            loop->acceptor->listen(asio::socket_base::max_listen_connections);
            Accept(*loop);
            all.push_back(std::move(loop));
        }
        return endpoint.port();
    }

    std::vector<std::unique_ptr<Loop>>& Loops() { return all; }

    void StopAccepting() {
        for (auto& loop : all) {
            Loop* each = loop.get();
            asio::post(each->io, [each] {
                asio::error_code ignored;
                each->acceptor->close(ignored);
                each->retry.cancel();
            });
        }
    }

private:
    GameServerApp& app;
    ConnectionShared& shared;
    bool console;  ///< the console's listener (--admin-listen)
    std::vector<std::unique_ptr<Loop>> all;

    void Accept(Loop& loop) {
        loop.acceptor->async_accept([this, &loop](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (!loop.acceptor->is_open()) return;
            if (error) {
                // Out of descriptors and the like: log, pause, accept again. Never stop accepting.
                app.Counters().CountAcceptError();
                if (shared.acceptErrors.fetch_add(1) % 1000 == 0)
                    spdlog::warn("accept failed: {} (retrying)", error.message());
                loop.retry.expires_after(std::chrono::milliseconds(20));
                loop.retry.async_wait([this, &loop](const asio::error_code& ec) {
                    if (!ec) Accept(loop);
                });
                return;
            }
            std::make_shared<HttpConnection>(app, shared, std::move(socket), console)->Start();
            Accept(loop);
        });
    }
};

}  // namespace

int HttpServer::Run() {
    const auto& options = app.Options();
    ConnectionShared shared(options);
    shared.maxConnections = RaiseDescriptorLimit(options.maxConnections);
    std::size_t threads = options.threads > 0 ? static_cast<std::size_t>(options.threads)
                                              : std::max<std::size_t>(1, std::thread::hardware_concurrency());
    Listener listener(app, shared);
    // The console's own listener: one event loop is plenty for a few operators.
    Listener consoleListener(app, shared, true);
    std::uint16_t port = 0;
    std::uint16_t consolePort = 0;
    try {
        port = listener.Open(threads, options.listen, static_cast<std::uint16_t>(options.port));
        if (auto console = ParseHostPort(options.adminListen))
            consolePort = consoleListener.Open(1, console->address, static_cast<std::uint16_t>(console->port));
    } catch (const std::exception& error) {
        spdlog::error("server failed: {}", error.what());
        return 1;
    }
    auto& loops = listener.Loops();
    std::vector<Loop*> everyLoop;
    for (auto& loop : loops) everyLoop.push_back(loop.get());
    for (auto& loop : consoleListener.Loops()) everyLoop.push_back(loop.get());
    asio::signal_set signals(loops.front()->io, SIGTERM, SIGINT);
    std::thread drainer;
    signals.async_wait([&](const asio::error_code& ec, int signal) {
        if (ec) return;
        // Not ready at once; serve on for the drain time so the load balancer
        // can stop sending; then stop accepting and finish what is in flight.
        spdlog::info("signal {}: draining for {} s", signal, options.drainSeconds);
        app.SetDraining();
        drainer = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::seconds(options.drainSeconds));
            listener.StopAccepting();
            consoleListener.StopAccepting();
            shared.closing.store(true);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (shared.busy.load() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the last answers leave
            for (Loop* loop : everyLoop) loop->io.stop();
        });
    });
    spdlog::info("gameserver listening on {}:{} ({} event loops, at most {} connections)", options.listen, port,
                 loops.size(), shared.maxConnections);
    if (!consoleListener.Loops().empty()) {
        spdlog::info("console listening on {}:{} (/admin/)", ParseHostPort(options.adminListen)->address, consolePort);
        if (!options.adminPortFile.empty()) WritePortFile(options.adminPortFile, consolePort);
    }
    if (!options.portFile.empty()) WritePortFile(options.portFile, port);
    for (Loop* each : everyLoop) {
        each->thread = std::thread([each] {
            try {
                each->io.run();
            } catch (const std::exception& error) {
                spdlog::error("event loop failed: {}", error.what());
            }
        });
    }
    for (Loop* loop : everyLoop) loop->thread.join();
    if (drainer.joinable()) drainer.join();
    app.Flush();
    spdlog::info("gameserver stopped");
    return 0;
}

}  // namespace GameServer
