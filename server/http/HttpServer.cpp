#include "server/http/HttpServer.h"

#include <spdlog/spdlog.h>
#include <restinio/all.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace GameServer {
namespace {

using Traits = restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t>;

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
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

}  // namespace

int HttpServer::Run() {
    const auto& options = app.Options();
    std::atomic<int> inFlight{0};
    std::atomic<bool> draining{false};
    std::atomic<int> boundPort{0};

    restinio::impl::ioctx_on_thread_pool_t<restinio::impl::own_io_context_for_thread_pool_t> pool(
        options.threads > 0 ? static_cast<std::size_t>(options.threads)
                            : std::max<std::size_t>(1, std::thread::hardware_concurrency()));

    auto handler = [&](restinio::request_handle_t req) -> restinio::request_handling_status_t {
        inFlight.fetch_add(1);
        HttpResponse response;
        if (draining.load()) {
            response.status = 503;
            response.body = R"({"error":"shutting down"})";
        } else {
            HttpRequest request;
            const auto& header = req->header();
            request.method = header.method().c_str();
            request.path = std::string(header.path());
            header.for_each_field([&](const restinio::http_header_field_t& field) {
                std::string name = field.name();
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                request.headers[name] = field.value();
            });
            request.body = req->body();
            request.peer = req->remote_endpoint().address().to_string();
            bool queryOk = true;
            try {
                auto params =
                    restinio::parse_query<restinio::parse_query_traits::javascript_compatible>(header.query());
                for (const auto& pair : params)
                    request.query.emplace_back(std::string(pair.first), std::string(pair.second));
            } catch (const std::exception&) {
                queryOk = false;
            }
            if (!queryOk) {
                response.status = 400;
                response.body = R"({"error":"malformed query"})";
            } else {
                response = app.Handle(request);
            }
        }
        auto out = req->create_response(restinio::http_status_line_t{
            restinio::http_status_code_t{static_cast<std::uint16_t>(response.status)}, Reason(response.status)});
        out.append_header(restinio::http_field::content_type, response.contentType);
        for (const auto& [name, value] : response.headers) out.append_header(name, value);
        if (draining.load()) out.connection_close();
        out.set_body(std::move(response.body));
        out.done();
        inFlight.fetch_sub(1);
        return restinio::request_accepted();
    };

    using Server = restinio::http_server_t<Traits>;
    restinio::server_settings_t<Traits> settings;
    settings.address(options.listen)
        .port(static_cast<std::uint16_t>(options.port))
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
        .acceptor_post_bind_hook(
            [&](asio::ip::tcp::acceptor& acceptor) { boundPort.store(acceptor.local_endpoint().port()); });
    Server server{restinio::external_io_context(pool.io_context()), std::move(settings)};

    std::exception_ptr failure;
    asio::signal_set signals(pool.io_context(), SIGTERM, SIGINT);
    std::thread drainer;
    signals.async_wait([&](const asio::error_code& ec, int signal) {
        if (ec) return;
        spdlog::info("signal {}: finishing the requests in flight", signal);
        draining.store(true);
        // Waiting happens off the event loop so the requests can finish.
        drainer = std::thread([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the last answers leave
            server.close_async([&] { pool.stop(); },
                               [&](std::exception_ptr ex) {
                                   failure = ex;
                                   pool.stop();
                               });
        });
    });
    server.open_async(
        [&] {
            int port = boundPort.load();
            spdlog::info("gameserver listening on {}:{}", options.listen, port);
            if (!options.portFile.empty()) WritePortFile(options.portFile, port);
        },
        [&](std::exception_ptr ex) {
            failure = ex;
            pool.stop();
        });
    pool.start();
    pool.wait();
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
