// gameserver: the backend service of the game (players, leaderboards,
// account binding, event logs, remote configuration).
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "server/api/GameServerApp.h"
#include "server/http/HttpServer.h"

using namespace GameServer;

// Options are built in layers: built-in defaults, then the config file, then the command line,
// each writing over the one before. Exit codes differ by cause: 2 for a bad config file or board
// text, 1 when the app or server throws, and otherwise what the parser or the server returns.
int main(int argc, char** argv) {
    ServerOptions options;
    // The config file is read first; options on the command line override it.
    for (int i = 1; i + 1 < argc; ++i) {
        // Scanned by hand because the parser below shows and starts from whatever the options hold
        // when each option is registered. The loop stops one short of the end so that argv[i + 1]
        // always exists; a trailing "--config" is left for the parser to reject.
        if (std::string(argv[i]) == "--config") {
            try {
                LoadConfigFile(argv[i + 1], options);
            } catch (const std::exception& error) {
                std::cerr << "gameserver: " << error.what() << "\n";
                return 2;
            }
        }
    }
    CLI::App cli{"gameserver: the game's backend service"};
    std::string configFile;
    // The parser fills plain strings here, since these options are kept as a bool or a path. Each
    // starts from the value loaded so far and is copied back after parsing, so an option not given
    // on the command line keeps the file's value.
    std::string auth = options.authRequired ? "required" : "optional";
    std::string dataDir = options.dataDir.string();
    std::string portFile = options.portFile.string();
    std::string secretKeyFile = options.secretKeyFile.string();
    // Both lists start empty: games named on the command line are added to those of the config
    // file and do not replace them.
    std::vector<std::string> games;
    std::vector<std::string> boards;
    std::int64_t fixedTime = 0;
    // Registered so that the parser accepts the option and lists it in the help; the value itself
    // was already used by the scan above.
    cli.add_option("--config", configFile, "JSON config file (games, boards, any option below)");
    // The default captured for the help text is the current value, so the help shows what the
    // config file set.
    cli.add_option("--listen", options.listen, "Address to listen on")->capture_default_str();
    cli.add_option("--port", options.port, "Port (0 picks a free one)")->capture_default_str();
    cli.add_option("--port-file", portFile, "File that receives the port once listening");
    cli.add_option("--storage", options.storage, "sqlite:PATH or postgresql://... (default: sqlite in --data-dir)");
    cli.add_option("--redis", options.redis, "redis://HOST:PORT: shared rank index for several servers");
    cli.add_option("--max-body", options.maxBody, "Largest request body in bytes (event logs: at least 1 MiB)")
        ->capture_default_str();
    cli.add_option("--threads", options.threads, "Event-loop threads (0: one per core)")->capture_default_str();
    cli.add_option("--log-level", options.logLevel, "trace, debug, info, warn, error")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}))
        ->capture_default_str();
    cli.add_option("--auth", auth, "required, or optional for clients that send no secret")
        ->check(CLI::IsMember({"required", "optional"}))
        ->capture_default_str();
    cli.add_option("--data-dir", dataDir, "Data folder (SQLite file, secret key)");
    cli.add_option("--provider-verifier", options.providerVerifier,
                   "Account-token verifier: fake (tests, loopback only); none by default");
    cli.add_option("--trusted-proxy", options.trustedProxies, "Proxy address whose X-Forwarded-For names the client");
    cli.add_option("--rate-register", options.rateRegister, "Registrations per minute per address (0: no limit)")
        ->capture_default_str();
    cli.add_option("--rate-player", options.ratePlayer, "Requests per minute per player (0: no limit)")
        ->capture_default_str();
    cli.add_option("--game", games, "Game package id to provision (repeatable)");
    cli.add_option("--board", boards,
                   "Board to provision in every --game: NUMBER or NUMBER:PERIOD_SECONDS (repeatable)");
    cli.add_option("--default-game", options.defaultGame, "Game of /v1/config/remote requests without \"pn\"");
    cli.add_option("--secret-key-file", secretKeyFile, "HMAC key file (default: DATA_DIR/server.key)");
    cli.add_option("--fixed-time", fixedTime, "Start the clock at these seconds since 1970 (tests)");
    // The leading "!" makes the flag store false when given; without it accessLog keeps its
    // earlier value.
    cli.add_flag("!--no-access-log", options.accessLog, "Turn the access log off");
    std::string webRoot = options.webRoot.string();
    cli.add_option("--web-root", webRoot, "Folder of a web build to serve on the same origin");
    cli.add_option("--cors-origin", options.corsOrigins,
                   "Origin of a web build hosted elsewhere that may call the SDK's routes (repeatable)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help also arrives as a ParseError; exit prints the fitting text and
        // returns 0 for it, nonzero for real errors.
        return cli.exit(error);
    }
    options.authRequired = auth == "required";
    options.dataDir = dataDir;
    options.portFile = portFile;
    options.secretKeyFile = secretKeyFile;
    options.webRoot = webRoot;
    // Zero stands for "not given", so a time from the config file survives.
    if (fixedTime != 0) options.fixedTime = fixedTime;
    for (const auto& packageId : games) {
        GameOptions game;
        game.packageId = packageId;
        for (const auto& text : boards) {
            BoardOptions board;
            auto colon = text.find(':');
            try {
                // Without a colon, find gives npos and substr takes the whole text: "3" sets
                // number 3 and leaves the period at its default, while "3:604800" sets number 3
                // and a period of 604800 seconds. Text without a leading number, or one out of
                // range, throws and ends the start.
                board.number = std::stoi(text.substr(0, colon));
                if (colon != std::string::npos) board.periodSeconds = std::stoll(text.substr(colon + 1));
            } catch (const std::exception&) {
                std::cerr << "gameserver: bad --board " << text << "\n";
                return 2;
            }
            game.boards.push_back(board);
        }
        options.games.push_back(std::move(game));
    }
    spdlog::set_level(spdlog::level::from_str(options.logLevel));
    // Pipes closed by a client must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        GameServerApp app(options);
        // Only the part before the first colon is logged, as "postgresql", because the rest of a
        // database URL can hold a password.
        spdlog::info("storage: {}", options.storage.empty() ? "sqlite (data folder)"
                                                            : options.storage.substr(0, options.storage.find(':')));
        // Declared after the app, so it is destroyed first and the app outlives it.
        HttpServer server(app);
        return server.Run();
    } catch (const std::exception& error) {
        spdlog::critical("gameserver cannot start: {}", error.what());
        return 1;
    }
}
