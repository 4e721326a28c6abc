#include "server/http/HttpServer.h"

#include "server/http/CorsPolicy.h"
#include "server/http/StaticFiles.h"

#include <spdlog/spdlog.h>
#include <restinio/all.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace GameServer {
namespace {

// Each event loop runs on one thread: no strand is needed.
using Traits = restinio::single_thread_traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t>;

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

void WritePortFile(const std::filesystem::path& file, int port) {
    std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << port << "\n";
    }
    std::filesystem::rename(temp, file);
}

/// The address as Asio writes it; IPv4 by hand, sparing inet_ntop's
/// formatted printing on every request.
std::string PeerText(const asio::ip::address& address) {
    if (!address.is_v4()) return address.to_string();
    auto bytes = address.to_v4().to_bytes();
    char text[16];
    char* at = text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) *at++ = '.';
        unsigned value = bytes[i];
        if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
        if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
        *at++ = static_cast<char>('0' + value % 10);
    }
    return std::string(text, at);
}

using Server = restinio::http_server_t<Traits>;
using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

/// One event loop: its own io_context, run by one thread, with its own
/// listener on the shared port. Connections stay on the loop that accepted
/// them, so a request never hops between threads or waits on a lock of the
/// transport.
struct Loop {
    asio::io_context io{1};
    std::unique_ptr<Server> server;
    std::thread thread;
};

asio::ip::address ListenAddress(const std::string& listen) {
    // The names RESTinio itself accepts besides addresses.
    if (listen == "localhost") return asio::ip::address_v4::loopback();
    if (listen == "ip6-localhost") return asio::ip::address_v6::loopback();
    return asio::ip::make_address(listen);
}

/// Binds the port once without sharing, so a port another listener holds
/// is refused as before (each loop's listener then shares it with the
/// others through SO_REUSEPORT). Returns the port, the one picked for 0.
std::uint16_t ReservePort(const std::string& listen, std::uint16_t port) {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io);
    asio::ip::tcp::endpoint endpoint(ListenAddress(listen), port);
    probe.open(endpoint.protocol());
    probe.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    probe.bind(endpoint);
    return probe.local_endpoint().port();
}

}  // namespace

int HttpServer::Run() {
    const auto& options = app.Options();
    // A web build on the same origin (--web-root) and the origins elsewhere
    // allowed to call the SDK's routes (--cors-origin).
    std::optional<StaticFiles> webRoot;
    CorsPolicy cors;
    std::string webError;
    if (!options.webRoot.empty() && !(webRoot = StaticFiles::Open(options.webRoot, webError))) {
        spdlog::critical("gameserver cannot start: {}", webError);
        return 2;
    }
    for (const auto& origin : options.corsOrigins) {
        if (!cors.AddOrigin(origin, webError)) {
            spdlog::critical("gameserver cannot start: {}", webError);
            return 2;
        }
    }
    std::atomic<int> inFlight{0};
    std::atomic<bool> draining{false};

    auto handler = [&](restinio::request_handle_t req) -> restinio::request_handling_status_t {
        inFlight.fetch_add(1, std::memory_order_relaxed);
        HttpResponse response;
        if (draining.load(std::memory_order_relaxed)) {
            response.status = 503;
            response.body = R"({"error":"shutting down"})";
        } else {
            HttpRequest request;
            const auto& header = req->header();
            request.method = header.method().c_str();
            request.path = std::string(header.path());
            request.headers.reserve(header.fields_count());
            header.for_each_field([&](const restinio::http_header_field_t& field) {
                std::string name = field.name();
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                request.SetHeader(std::move(name), field.value());
            });
            request.body = req->body();
            request.peer = PeerText(req->remote_endpoint().address());
            bool queryOk = true;
            try {
                auto params =
                    restinio::parse_query<restinio::parse_query_traits::javascript_compatible>(header.query());
                request.query.reserve(params.size());
                for (const auto& pair : params)
                    request.query.emplace_back(std::string(pair.first), std::string(pair.second));
            } catch (const std::exception&) {
                queryOk = false;
            }
            if (!queryOk) {
                response.status = 400;
                response.body = R"({"error":"malformed query"})";
            } else if (auto preflight = cors.Preflight(request)) {
                response = std::move(*preflight);
            } else {
                auto file = webRoot ? webRoot->Serve(request) : std::nullopt;
                response = file ? std::move(*file) : app.Handle(request);
                cors.Decorate(request, response);
            }
        }
        auto out = req->create_response(restinio::http_status_line_t{
            restinio::http_status_code_t{static_cast<std::uint16_t>(response.status)}, Reason(response.status)});
        out.append_header(restinio::http_field::content_type, std::move(response.contentType));
        for (auto& [name, value] : response.headers) out.append_header(std::move(name), std::move(value));
        if (draining.load(std::memory_order_relaxed)) out.connection_close();
        out.set_body(std::move(response.body));
        out.done();
        inFlight.fetch_sub(1, std::memory_order_relaxed);
        return restinio::request_accepted();
    };

    std::size_t threads = options.threads > 0 ? static_cast<std::size_t>(options.threads)
                                              : std::max<std::size_t>(1, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<Loop>> loops;
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto fail = [&](std::exception_ptr ex) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = ex;
    };
    std::uint16_t port = 0;
    try {
        // A port picked for 0 may be taken before the listeners bind it: pick again.
        for (int attempt = 1;; ++attempt) {
            try {
                port = ReservePort(options.listen, static_cast<std::uint16_t>(options.port));
                loops.clear();
                for (std::size_t i = 0; i < threads; ++i) {
                    auto loop = std::make_unique<Loop>();
                    restinio::server_settings_t<Traits> settings;
                    settings.address(options.listen)
                        .port(port)
                        .request_handler(handler)
                        .handle_request_timeout(std::chrono::seconds(60))
                        // With one request slot, an answer given inside the handler makes
                        // the connection restart its parser twice, and a body arriving in a
                        // separate packet is then read as a new request. More slots avoid it.
                        .max_pipelined_requests(16)
                        .incoming_http_msg_limits(restinio::incoming_http_msg_limits_t{}
                                                      .max_body_size(app.TransportBodyLimit())
                                                      .max_field_count(100)
                                                      .max_field_value_size(16 * 1024))
                        .acceptor_options_setter([](restinio::acceptor_options_t& acceptor) {
                            acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
                            acceptor.set_option(ReusePort(true));
                        });
                    loop->server =
                        std::make_unique<Server>(restinio::external_io_context(loop->io), std::move(settings));
                    loop->server->open_sync();  // binds and listens now; accepts once the loop runs
                    loops.push_back(std::move(loop));
                }
                break;
            } catch (const std::system_error& error) {
                if (options.port != 0 || attempt >= 5 || error.code() != asio::error::address_in_use) throw;
            }
        }
    } catch (const std::exception& error) {
        loops.clear();
        spdlog::error("server failed: {}", error.what());
        return 1;
    }

    asio::signal_set signals(loops.front()->io, SIGTERM, SIGINT);
    std::thread drainer;
    signals.async_wait([&](const asio::error_code& ec, int signal) {
        if (ec) return;
        spdlog::info("signal {}: finishing the requests in flight", signal);
        draining.store(true);
        // Waiting happens off the event loops so the requests can finish.
        drainer = std::thread([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the last answers leave
            for (auto& loop : loops) {
                Loop* each = loop.get();
                each->server->close_async([each] { each->io.stop(); },
                                          [each, &fail](std::exception_ptr ex) {
                                              fail(ex);
                                              each->io.stop();
                                          });
            }
        });
    });
    spdlog::info("gameserver listening on {}:{} ({} event loops)", options.listen, port, loops.size());
    if (!options.portFile.empty()) WritePortFile(options.portFile, port);
    for (auto& loop : loops) {
        Loop* each = loop.get();
        each->thread = std::thread([each, &fail] {
            try {
                each->io.run();
            } catch (...) {
                fail(std::current_exception());
            }
        });
    }
    for (auto& loop : loops) loop->thread.join();
    if (drainer.joinable()) drainer.join();
    app.Flush();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            spdlog::error("server failed: {}", error.what());
        }
        return 1;
    }
    spdlog::info("gameserver stopped");
    return 0;
}

}  // namespace GameServer
