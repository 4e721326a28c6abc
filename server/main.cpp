// gameserver: the backend service of the game (players, leaderboards,
// account binding, event logs, remote configuration).
#include <spdlog/spdlog.h>

#include <csignal>
#include <iostream>

#include "server/api/GameServerApp.h"
#include "server/core/OptionTable.h"
#include "server/http/HttpServer.h"

using namespace GameServer;

int main(int argc, char** argv) {
    auto parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.options) return parsed.exitCode;
    ServerOptions options = std::move(*parsed.options);
    if (options.listOptions || options.listRoutes) {
        std::cout << (options.listOptions ? OptionTableMarkdown() : GameServerApp::RouteTableMarkdown());
        return 0;
    }
    spdlog::set_level(spdlog::level::from_str(options.logLevel));
    // Pipes closed by a client must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        GameServerApp app(options);
        spdlog::info("storage: {}", options.storage.empty() ? "sqlite (data folder)"
                                                            : options.storage.substr(0, options.storage.find(':')));
        HttpServer server(app);
        return server.Run();
    } catch (const std::exception& error) {
        spdlog::critical("gameserver cannot start: {}", error.what());
        return 1;
    }
}
