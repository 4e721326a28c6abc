// Raw bytes as a client's connection delivers them (request lines, headers,
// chunked bodies, pipelined requests), split at the input's first byte,
// read by the server's HTTP request parser and answered by the app on a
// real SQLite storage, as the transport does it.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/GameServerApp.h"
#include "server/http/RequestParser.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

GameServer::GameServerApp* app = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "fuzz-http-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    static const std::filesystem::path folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    GameServer::ServerOptions options;
    options.dataDir = folder;
    options.rateRegister = 0;
    options.ratePlayer = 0;
    options.accessLog = false;
    options.workers = 1;
    options.fixedTime = 1700000000;
    options.games.push_back({"fuzz.game", {{7}}, {}});
    app = new GameServer::GameServerApp(options);  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks where the bytes are split into two reads.
    const std::string_view bytes = FuzzSupport::Text(data + 1, size - 1);
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    GameServer::RequestParser parser;
    std::size_t at = 0;
    int answered = 0;
    GameServer::RouteMatch match;
    for (std::size_t end : {split, bytes.size()}) {
        while (at < end) {
            std::size_t used = 0;
            auto event = parser.Feed(bytes.data() + at, end - at, used);
            if (used > end - at) __builtin_trap();
            at += used;
            if (event == GameServer::RequestParser::Event::HeadersDone) {
                match = GameServer::GameServerApp::Routes().Match(parser.Request().method, parser.Request().path);
                parser.SetBodyLimit(app->BodyLimitOf(match.route));
            } else if (event == GameServer::RequestParser::Event::MessageDone) {
                const auto& request = parser.Request();
                if (request.body.size() > app->BodyLimitOf(match.route)) __builtin_trap();  // the limit held
                auto answer = app->Handle(request);
                // Bad input is the client's fault: never a 500, always an answer it can read.
                if (answer.status >= 500 && answer.status != 503) __builtin_trap();
                if (answer.contentType == "application/json" &&
                    nlohmann::json::parse(answer.body, nullptr, false).is_discarded())
                    __builtin_trap();
                parser.Next();
                if (++answered > 64) return 0;
            } else if (event == GameServer::RequestParser::Event::Error) {
                int status = parser.ErrorStatus();
                if (status != 400 && status != 413 && status != 431) __builtin_trap();
                return 0;
            } else if (used == 0) {
                break;  // needs more than this read holds
            }
        }
    }
    return 0;
}
