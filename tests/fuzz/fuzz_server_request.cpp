// A request body as the backend receives it, on every route that takes one
// (registration, rename, leaderboard add and update, account log-in and
// log-out, both event-log channels): the depth-checked parse and each
// handler's reading of the members, against a real SQLite storage.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/GameServerApp.h"
#include "server/core/JsonBody.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* GAME = "fuzz.game";

struct Route {
    const char* path;
    bool authenticated;
};
constexpr std::array<Route, 9> ROUTES{{{"/v3/games/players", false},
                                       {"/v3/games/players/name", true},
                                       {"/v3/games/leaderboards/7/add", true},
                                       {"/v3/games/leaderboards/7/update", true},
                                       {"/v4/games/services/login", false},
                                       {"/v4/games/services/logout", true},
                                       {"/v3/games/facebook/logout", true},
                                       {"/v4/eventlog/level", true},
                                       {"/v4/eventlog/ad", true}}};

GameServer::GameServerApp* app = nullptr;
std::string secret;

GameServer::HttpRequest Post(const std::string& path, std::string body, bool authenticated) {
    GameServer::HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.peer = "127.0.0.1";
    request.SetHeader("pn", GAME);
    request.SetHeader("p", "1");
    if (authenticated) request.SetHeader("authorization", "Bearer " + secret);
    request.body = std::move(body);
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; printing them would be most of the run.
    spdlog::set_level(spdlog::level::off);
    // A RAM-backed folder where there is one: every answered write is synced.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "fuzz-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    static const std::filesystem::path folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });

    GameServer::ServerOptions options;
    options.dataDir = folder;
    options.rateRegister = 0;
    options.ratePlayer = 0;
    options.accessLog = false;
    options.providerVerifier = "fake";
    options.fixedTime = 1700000000;
    options.games.push_back({GAME, {{7}}, {}});
    app = new GameServer::GameServerApp(options);  // lives for the whole run

    const auto answer = app->Handle(Post(ROUTES[0].path, R"({"name": "fuzz"})", false));
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !body.is_object() || !body.contains("secret")) std::abort();
    secret = body["secret"].get<std::string>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Route& route = ROUTES[data[0] % ROUTES.size()];
    const std::string body(FuzzSupport::Text(data + 1, size - 1));

    const auto answer = app->Handle(Post(route.path, body, route.authenticated));
    // Bad input is the client's fault, never the server's.
    if (answer.status >= 500) __builtin_trap();
    const auto reply = nlohmann::json::parse(answer.body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) __builtin_trap();
    // A body the depth-checked parse refuses is refused before any handler walks it.
    if (!GameServer::ParseJsonBody(body).value && answer.status != 400) __builtin_trap();
    return 0;
}
