/*
 * Describes each server option once, as a row holding its command-line name, its config key, a
 * function that checks and stores a JSON value and one that prints the current value. The command
 * line, the config file and the Markdown reference all work from these rows. Both sources hand
 * their values to a row's apply as JSON, and a bad value throws OptionError. ParseCommandLine sets
 * the order: collect the raw text, apply the config file, then apply the given options in table
 * order, so that they override the file.
 */
#include "server/core/OptionTable.h"

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>

#include "server/core/JsonBody.h"

namespace GameServer {
namespace {

using Json = nlohmann::json;
using Type = Json::value_t;

// Fills the parts common to all rows. The caller still has to set apply before the row enters the
// table, since it is called without a check. The default show returns empty text, which leaves the
// default out of the help.
OptionRow Row(std::string name, std::string key, OptionShape shape, std::string valueName, std::string help) {
    OptionRow row;
    row.name = std::move(name);
    row.configKey = std::move(key);
    row.shape = shape;
    row.valueName = std::move(valueName);
    row.help = std::move(help);
    row.show = [](const ServerOptions&) { return std::string(); };
    return row;
}

// Checks that a JSON value is an integer within [low, high] and returns it as T. A fraction such
// as 1.0 is refused, because the parser stores it as a float.
template <typename T>
T CheckedInteger(const Json& value, long long low, long long high) {
    if (!value.is_number_integer()) throw OptionError("must be an integer");
    // An unsigned value above LLONG_MAX would turn negative when read as signed:
    // 18446744073709551615 would become -1. Clamping it to the maximum keeps it on the high side
    // of the range check.
    long long number = value.is_number_unsigned() && value.get<unsigned long long>() > LLONG_MAX
                           ? std::numeric_limits<long long>::max()
                           : value.get<long long>();
    if (number < low || number > high)
        throw OptionError("must be between " + std::to_string(low) + " and " + std::to_string(high));
    // The cast loses nothing as long as [low, high] fits in T, which is up to the caller.
    return static_cast<T>(number);
}

// Converts nothing: a bare 8080 in the config file is refused where text is expected.
std::string CheckedText(const Json& value) {
    if (!value.is_string()) throw OptionError("must be a string");
    return value.get<std::string>();
}

/// An integer option stored in `member`, refused outside [low, high].
template <typename T>
OptionRow Integer(std::string name, std::string key, T ServerOptions::*member, long long low, long long high,
                  std::string valueName, std::string help) {
    OptionRow row = Row(std::move(name), std::move(key), OptionShape::Value, std::move(valueName), std::move(help));
    row.type = Type::number_integer;
    // The member pointer and bounds are captured by value, because the row outlives this call.
    row.apply = [member, low, high](ServerOptions& options, const Json& value) {
        options.*member = CheckedInteger<T>(value, low, high);
    };
    // Prints from whichever options it is given; the help and the Markdown table pass
    // default-constructed ones.
    row.show = [member](const ServerOptions& options) { return std::to_string(options.*member); };
    return row;
}

/// A text option; `choices` (when given) are the only values accepted.
template <typename T>
OptionRow Text(std::string name, std::string key, T ServerOptions::*member, std::string valueName, std::string help,
               std::vector<std::string> choices = {}) {
    OptionRow row = Row(std::move(name), std::move(key), OptionShape::Value, std::move(valueName), std::move(help));
    // The choices are copied into the row; an empty list accepts any text.
    row.apply = [member, choices](ServerOptions& options, const Json& value) {
        std::string text = CheckedText(value);
        if (!choices.empty() && std::find(choices.begin(), choices.end(), text) == choices.end()) {
            std::string list;
            // Joins the choices for the message, as in "required|optional", with no bar in front
            // of the first.
            for (const auto& choice : choices) list += (list.empty() ? "" : "|") + choice;
            throw OptionError("must be one of " + list);
        }
        // T is built from the text, so one helper serves both string and path members.
        options.*member = T(text);
    };
    row.show = [member](const ServerOptions& options) {
        if constexpr (std::is_same_v<T, std::filesystem::path>) {
            return (options.*member).string();
        } else {
            return std::string(options.*member);
        }
    };
    return row;
}

/// A switch: `--name` on the command line (OffFlag: `--no-...` turns it off), true/false in the file.
OptionRow Switch(std::string name, std::string key, bool ServerOptions::*member, OptionShape shape, std::string help) {
    // The shape decides what the bare switch means: ParseCommandLine passes true for Flag and
    // false for OffFlag. The config file passes its own true or false.
    OptionRow row = Row(std::move(name), std::move(key), shape, "", std::move(help));
    row.type = Type::boolean;
    row.apply = [member](ServerOptions& options, const Json& value) {
        if (!value.is_boolean()) throw OptionError("must be true or false");
        options.*member = value.get<bool>();
    };
    // Shows the member, not the switch: a "--no-..." row reads "on" while the feature it turns off
    // is enabled.
    row.show = [member](const ServerOptions& options) { return std::string(options.*member ? "on" : "off"); };
    return row;
}

/// One board: a number, "NUMBER:PERIOD_SECONDS" (the command line) or an object (the file).
BoardOptions CheckedBoard(const Json& value) {
    // Whatever the input does not mention keeps the default that BoardOptions gives it.
    BoardOptions board;
    // The whole text must be one integer: "12x", an empty text and a number too large for long
    // long are all refused.
    auto number = [](std::string_view text, const char* what) {
        long long parsed = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (error != std::errc{} || end != text.data() + text.size())
            throw OptionError(std::string(what) + " \"" + std::string(text) + "\" is not an integer");
        return parsed;
    };
    if (value.is_string()) {
        // "5:3600" gives board 5 with a period of 3600 seconds, and "5" alone keeps the default
        // period. Only the first colon splits, so "5:60:9" fails on the period text "60:9".
        std::string text = value.get<std::string>();
        auto colon = text.find(':');
        // Wrapped as JSON so that this form goes through the same range check as the others.
        board.number = CheckedInteger<std::int32_t>(Json(number(text.substr(0, colon), "board")), 0, INT32_MAX);
        if (colon != std::string::npos) board.periodSeconds = number(text.substr(colon + 1), "period");
    } else if (value.is_number_integer()) {
        board.number = CheckedInteger<std::int32_t>(value, 0, INT32_MAX);
    } else if (value.is_object()) {
        // An unknown key is an error here, whereas ApplyConfig merely warns about one at the top
        // level.
        for (const auto& [key, member] : value.items()) {
            if (key == "number") {
                board.number = CheckedInteger<std::int32_t>(member, 0, INT32_MAX);
            } else if (key == "periodSeconds") {
                // The full range only demands an integer; the sign is checked at the end.
                board.periodSeconds = CheckedInteger<std::int64_t>(member, LLONG_MIN, LLONG_MAX);
            } else if (key == "periodAnchor") {
                // May be negative, since no later check restricts it.
                board.periodAnchor = CheckedInteger<std::int64_t>(member, LLONG_MIN, LLONG_MAX);
            } else {
                throw OptionError("a board has no \"" + key + "\"");
            }
        }
    } else {
        throw OptionError("a board is a number or an object");
    }
    // Placed after the branches so that each form of input passes through it.
    if (board.periodSeconds <= 0) throw OptionError("a board's period must be more than 0 seconds");
    return board;
}

// Reads one element of the config file's "games" array. It leaves fromCommandLine alone, which is
// the mark --board looks for.
GameOptions CheckedGame(const Json& value) {
    if (!value.is_object()) throw OptionError("each game must be an object");
    GameOptions game;
    // A packageId that is not a string is passed over here and then reported as missing.
    if (auto it = value.find("packageId"); it != value.end() && it->is_string())
        game.packageId = it->get<std::string>();
    if (game.packageId.empty()) throw OptionError("a game has no \"packageId\"");
    if (auto boards = value.find("boards"); boards != value.end()) {
        if (!boards->is_array()) throw OptionError("\"boards\" must be an array");
        for (const auto& board : *boards) game.boards.push_back(CheckedBoard(board));
    }
    if (auto config = value.find("remoteConfig"); config != value.end()) {
        if (!config->is_object()) throw OptionError("\"remoteConfig\" must be an object");
        for (const auto& [key, text] : config->items()) {
            // Values are stored as text without conversion, so a number or a boolean needs quotes
            // in the file.
            if (!text.is_string()) throw OptionError("remote-config value \"" + key + "\" must be a string");
            game.remoteConfig[key] = text.get<std::string>();
        }
    }
    return game;
}

// Builds the rows in the order in which the help and the Markdown table list them and in which
// ParseCommandLine applies them. --game has to stay before --board, which adds to the games
// already present. A row without a name exists only in the config file, one without a config key
// only on the command line.
std::vector<OptionRow> BuildTable() {
    using O = ServerOptions;
    std::vector<OptionRow> rows;
    {
        OptionRow config = Row("--config", "", OptionShape::Value, "FILE",
                               "JSON config file (games, boards, any option with a config key)");
        // The row exists for the help and the parser; ParseCommandLine loads the file itself and
        // skips this row when applying.
        config.apply = [](O&, const Json&) {};  // read before the rest of the command line
        rows.push_back(std::move(config));
    }
    rows.push_back(Text("--listen", "listen", &O::listen, "ADDR", "Address to listen on"));
    rows.push_back(Integer("--port", "port", &O::port, 0, 65535, "N", "Port (0 picks a free one)"));
    rows.push_back(Text("--port-file", "portFile", &O::portFile, "FILE", "File that receives the port once listening"));
    rows.push_back(Text("--storage", "storage", &O::storage, "URL",
                        "sqlite:PATH or postgresql://... (default: sqlite in the data folder)"));
    rows.push_back(
        Text("--redis", "redis", &O::redis, "URL", "redis://HOST:PORT: shared rank index for several servers"));
    // The upper bound is 64 MiB, 67108864 bytes.
    rows.push_back(Integer("--max-body", "maxBody", &O::maxBody, 1, 64LL << 20, "BYTES",
                           "Largest request body (event logs: at least 1 MiB)"));
    rows.push_back(Integer("--threads", "threads", &O::threads, 0, 1024, "N", "Event-loop threads (0: one per core)"));
    rows.push_back(Text("--log-level", "logLevel", &O::logLevel, "LEVEL", "trace, debug, info, warn, error",
                        {"trace", "debug", "info", "warn", "error", "critical", "off"}));
    {
        OptionRow auth = Row("--auth", "auth", OptionShape::Value, "required|optional",
                             "optional: requests without a secret are accepted (logged)");
        // Written out by hand because the text is stored as a boolean, which Text cannot do.
        auth.apply = [](O& options, const Json& value) {
            std::string text = CheckedText(value);
            if (text != "required" && text != "optional") throw OptionError("must be required or optional");
            options.authRequired = text == "required";
        };
        auth.show = [](const O& options) { return std::string(options.authRequired ? "required" : "optional"); };
        rows.push_back(std::move(auth));
    }
    rows.push_back(Text("--data-dir", "dataDir", &O::dataDir, "DIR",
                        "Data folder: SQLite file and secret key (default: $XDG_DATA_HOME/gameserver)"));
    rows.push_back(Text("--provider-verifier", "providerVerifier", &O::providerVerifier, "NAME",
                        "Account-token verifier: fake (tests, loopback only); none by default", {"", "none", "fake"}));
    {
        OptionRow proxies = Row("--trusted-proxy", "trustedProxies", OptionShape::List, "ADDR",
                                "Proxy whose X-Forwarded-For names the client (repeatable)");
        proxies.type = Type::array;
        proxies.apply = [](O& options, const Json& value) {
            if (!value.is_array()) throw OptionError("must be an array of addresses");
            // Starts from an empty list, so addresses on the command line replace those of the
            // config file instead of joining them.
            options.trustedProxies.clear();
            for (const auto& address : value) options.trustedProxies.push_back(CheckedText(address));
        };
        rows.push_back(std::move(proxies));
    }
    rows.push_back(Integer("--rate-register", "rateRegister", &O::rateRegister, 0, 1000000, "N",
                           "Registrations per minute per client address (0: no limit)"));
    rows.push_back(Integer("--rate-player", "ratePlayer", &O::ratePlayer, 0, 1000000, "N",
                           "Requests per minute per player (0: no limit)"));
    rows.push_back(Integer("--retain-events-days", "retainEventsDays", &O::retainEventsDays, 0, 36500, "N",
                           "Remove event records older than N days, hourly (0: keep them all)"));
    rows.push_back(Text("--deletion-journal", "deletionJournal", &O::deletionJournal, "FILE",
                        "File every player deletion is appended to (default: deletions.jsonl in the data folder)"));
    {
        OptionRow games = Row("--game", "", OptionShape::List, "PKG", "Game package id to provision (repeatable)");
        games.type = Type::array;
        games.apply = [](O& options, const Json& value) {
            // Appends, so games from the config file stay. The value is the array ParseCommandLine
            // makes of all --game texts.
            for (const auto& id : value) {
                GameOptions game;
                game.packageId = CheckedText(id);
                if (game.packageId.empty()) throw OptionError("a game needs a package id");
                // Marks the game as a target for --board.
                game.fromCommandLine = true;
                options.games.push_back(std::move(game));
            }
        };
        rows.push_back(std::move(games));
    }
    {
        OptionRow boards =
            Row("--board", "", OptionShape::List, "N[:PERIOD_S]", "Board to provision in every --game (repeatable)");
        boards.type = Type::array;
        boards.apply = [](O& options, const Json& value) {
            for (const auto& text : value) {
                // Each board goes to every --game, wherever the two stand on the command line:
                // "--board 1 --game a --game b" gives both games board 1. Games from the config
                // file are passed over, and with no --game the board goes nowhere.
                BoardOptions board = CheckedBoard(text);
                for (auto& game : options.games)
                    if (game.fromCommandLine) game.boards.push_back(board);
            }
        };
        rows.push_back(std::move(boards));
    }
    {
        OptionRow games = Row("", "games", OptionShape::Value, "",
                              "Games to provision: [{packageId, boards: [N or {number, periodSeconds, periodAnchor}], "
                              "remoteConfig: {KEY: TEXT}}]");
        games.type = Type::array;
        // Has no command-line name, so its value comes from the config file, which is loaded
        // before any --game is appended.
        games.apply = [](O& options, const Json& value) {
            if (!value.is_array()) throw OptionError("must be an array");
            for (const auto& game : value) options.games.push_back(CheckedGame(game));
        };
        rows.push_back(std::move(games));
    }
    rows.push_back(Text("--default-game", "defaultGame", &O::defaultGame, "PKG",
                        "Game of /v1/config/remote requests without \"pn\" (default: the first game)"));
    rows.push_back(Text("--secret-key-file", "secretKeyFile", &O::secretKeyFile, "FILE",
                        "HMAC key file (default: DATA_DIR/server.key); back it up with the database"));
    rows.push_back(Switch("--new-secret-key", "", &O::newSecretKey, OptionShape::Flag,
                          "Make a new secret key even though players exist: logs every player out"));
    {
        OptionRow fixed =
            Row("--fixed-time", "", OptionShape::Value, "S", "Start the clock at these seconds since 1970 (tests)");
        fixed.type = Type::number_integer;
        // Zero and negative times are refused. The row sets no show, so the help gives no default
        // for it.
        fixed.apply = [](O& options, const Json& value) {
            options.fixedTime = CheckedInteger<std::int64_t>(value, 1, LLONG_MAX);
        };
        rows.push_back(std::move(fixed));
    }
    // The config key has the positive sense: "accessLog": false does the same as --no-access-log.
    rows.push_back(
        Switch("--no-access-log", "accessLog", &O::accessLog, OptionShape::OffFlag, "Turn the access log off"));
    rows.push_back(Switch("--no-migrate", "migrate", &O::migrate, OptionShape::OffFlag,
                          "Apply no schema migration at start (run gameserver-admin migrate first)"));
    rows.push_back(Integer("--max-connections", "maxConnections", &O::maxConnections, 0, 10000000, "N",
                           "Open connections; beyond them 503 (0: the descriptor limit less a reserve)"));
    rows.push_back(Integer("--max-inflight-body", "maxInflightBody", &O::maxInflightBodyMb, 1, 1 << 20, "MB",
                           "Request bodies being read on all connections; beyond it 503"));
    rows.push_back(Integer("--header-timeout", "headerTimeout", &O::headerTimeoutSeconds, 1, 3600, "S",
                           "Seconds for a request's headers to arrive"));
    rows.push_back(Integer("--body-timeout", "bodyTimeout", &O::bodyTimeoutSeconds, 1, 3600, "S",
                           "Seconds for a request's body to arrive"));
    rows.push_back(Integer("--idle-timeout", "idleTimeout", &O::idleTimeoutSeconds, 1, 3600, "S",
                           "Seconds a kept-alive connection may wait for its next request"));
    rows.push_back(Integer("--workers", "workers", &O::workers, 0, 4096, "N",
                           "Handler threads for requests that touch storage (0: four per core)"));
    rows.push_back(Integer("--worker-queue", "workerQueue", &O::workerQueue, 1, 1000000, "N",
                           "Requests that may wait for a handler thread; beyond them 503"));
    rows.push_back(Integer("--drain-seconds", "drainSeconds", &O::drainSeconds, 0, 3600, "S",
                           "After SIGTERM: seconds of serving while not ready, before stopping"));
    rows.push_back(Integer("--pg-pool", "pgPool", &O::pgPool, 1, 1000, "N", "PostgreSQL connections"));
    rows.push_back(Integer("--pg-connect-timeout", "pgConnectTimeout", &O::pgConnectTimeoutSeconds, 1, 600, "S",
                           "Seconds to open a PostgreSQL connection"));
    rows.push_back(Integer("--pg-statement-timeout", "pgStatementTimeout", &O::pgStatementTimeoutMs, 10, 600000, "MS",
                           "Milliseconds one PostgreSQL statement may take"));
    rows.push_back(Integer("--pg-lock-timeout", "pgLockTimeout", &O::pgLockTimeoutMs, 10, 600000, "MS",
                           "Milliseconds a PostgreSQL statement may wait for a lock"));
    rows.push_back(Integer("--redis-timeout", "redisTimeout", &O::redisTimeoutMs, 10, 600000, "MS",
                           "Milliseconds to connect to Redis and for each command"));
    rows.push_back(Text("--web-root", "webRoot", &O::webRoot, "DIR",
                        "Folder of a web build to serve on the same origin (with its precompressed files)"));
    {
        OptionRow origins = Row("--cors-origin", "corsOrigins", OptionShape::List, "ORIGIN",
                                "Origin of a web build hosted elsewhere that may call the SDK's routes (repeatable)");
        origins.type = Type::array;
        origins.apply = [](O& options, const Json& value) {
            if (!value.is_array()) throw OptionError("must be an array of origins");
            // Replaces the config file's origins, as --trusted-proxy does with addresses.
            options.corsOrigins.clear();
            for (const auto& origin : value) options.corsOrigins.push_back(CheckedText(origin));
        };
        rows.push_back(std::move(origins));
    }
    {
        OptionRow admin =
            Row("--admin-listen", "adminListen", OptionShape::Value, "ADDR:PORT",
                "Listener of the operator console (/admin/), apart from the public port (off unless given)");
        admin.apply = [](O& options, const Json& value) {
            std::string text = CheckedText(value);
            // Empty text is stored without the address check; anything else has to parse as a host
            // and port. The result of that parse is dropped and the text itself kept.
            if (!text.empty() && !ParseHostPort(text))
                throw OptionError("must be ADDR:PORT (or [IPv6]:PORT) with a port from 0 to 65535");
            options.adminListen = text;
        };
        admin.show = [](const O& options) { return options.adminListen; };
        rows.push_back(std::move(admin));
    }
    rows.push_back(Text("--admin-port-file", "adminPortFile", &O::adminPortFile, "FILE",
                        "File that receives the console listener's port once listening"));
    rows.push_back(Text("--admin-files", "adminFiles", &O::adminFiles, "DIR",
                        "Folder of the console's page (default: console-web beside the gameserver executable)"));
    rows.push_back(Switch("--admin-secure-cookies", "adminSecureCookies", &O::adminSecureCookies, OptionShape::Flag,
                          "The console is reached over TLS (a proxy in front): its session cookie is Secure"));
    // From one minute to 7 days (604800 seconds). It is checked on its own, not against the
    // session lifetime below.
    rows.push_back(Integer("--admin-session-idle", "adminSessionIdle", &O::adminSessionIdleSeconds, 60, 7 * 86400, "S",
                           "Seconds a console session lasts without a request"));
    rows.push_back(Integer("--admin-session-lifetime", "adminSessionLifetime", &O::adminSessionLifetimeSeconds, 60,
                           30 * 86400, "S", "Seconds a console session lasts at most"));
    rows.push_back(
        Switch("--list-routes", "", &O::listRoutes, OptionShape::Flag, "Print the routes (Markdown) and exit"));
    rows.push_back(
        Switch("--list-options", "", &O::listOptions, OptionShape::Flag, "Print these options (Markdown) and exit"));
    return rows;
}

/// Command-line text as the JSON the row checks: integers parsed whole.
Json FromCommandLine(const OptionRow& row, const std::string& text) {
    // Only rows typed as integers are converted; list items stay text, so "--board 5" reaches
    // CheckedBoard as the string "5". The whole text has to be a number: "80a" and "+80" are
    // refused.
    if (row.type == Type::number_integer) {
        long long value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size() || text.empty())
            throw OptionError("\"" + text + "\" is not an integer");
        return Json(value);
    }
    return Json(text);
}

// Hands each top-level key of the config to the row with that config key. Keys come in the JSON
// object's sorted order, not the file's, so a row must not depend on another key having been
// applied first.
void ApplyConfig(const Json& config, ServerOptions& options) {
    for (const auto& [key, value] : config.items()) {
        // The pointer stays valid after the loop because the table is static.
        const OptionRow* found = nullptr;
        for (const auto& row : OptionTable())
            if (!row.configKey.empty() && row.configKey == key) found = &row;
        if (!found) {
            // An unknown key is logged and skipped, so a misspelt option keeps its default and the
            // server still starts.
            spdlog::warn("config: unknown key \"{}\" ignored", key);
            continue;
        }
        try {
            found->apply(options, value);
        } catch (const OptionError& error) {
            // Rethrown with the config key in the message, since ParseCommandLine has no current
            // row to name while the file is being loaded.
            throw std::runtime_error("config: \"" + key + "\" " + error.what());
        }
    }
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
    // Built on the first call and kept until exit, so references and pointers to rows stay valid;
    // the language makes this first call thread-safe.
    static const std::vector<OptionRow> rows = BuildTable();
    return rows;
}

// Applies a config file on top of `options`. Nothing is applied unless the whole text parses to an
// object, but a bad value then throws with earlier keys already stored, so the caller has to
// discard `options` on failure.
void LoadConfigFile(const std::filesystem::path& file, ServerOptions& options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read config file " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Uses the parser for request bodies, so its nesting limit and its refusal of trailing text
    // hold here too.
    auto parsed = ParseJsonBody(text);
    if (!parsed.value || !parsed.value->is_object())
        throw std::runtime_error("config file " + file.string() + " is not a JSON object (" + parsed.error + ")");
    ApplyConfig(*parsed.value, options);
}

// Turns the arguments into options, or into an exit code with the message already written. CLI11
// gathers text and counts; the values are checked by the rows afterwards, once the config file is
// in place.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App cli{"gameserver: the game's backend service"};
    const ServerOptions defaults;
    const auto& rows = OptionTable();
    // Raw text per row; checked by the row once the whole line is read.
    std::vector<std::vector<std::string>> values(rows.size());
    // Stays null for rows without a command-line name; the apply loop tests for that.
    std::vector<CLI::Option*> added(rows.size(), nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row.name.empty()) continue;
        std::string help = row.help;
        if (!row.configKey.empty()) help += " [config: " + row.configKey + "]";
        if (row.shape == OptionShape::Flag || row.shape == OptionShape::OffFlag) {
            // A switch carries no text; its count alone tells whether it was given.
            added[i] = cli.add_flag(row.name)->description(help);
        } else {
            added[i] = cli.add_option(row.name, values[i], help);
            if (row.shape == OptionShape::Value)
                added[i]->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            added[i]->type_name(row.valueName);
            // Comes from untouched defaults, so the help does not reflect a config file.
            std::string shown = row.show(defaults);
            if (!shown.empty()) added[i]->default_str(shown);
        }
    }
    CommandLine result;
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A request for help arrives as a ParseError too; exit prints the right text to the right
        // stream and returns the code, which is 0 for help.
        result.exitCode = cli.exit(error, out, err);
        return result;
    }
    ServerOptions options;
    const OptionRow* current = nullptr;
    try {
        // The file goes first so that the command line overrides it: a port of 8080 in the file
        // with --port 9000 ends as 9000.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == "--config" && !values[i].empty()) LoadConfigFile(values[i].back(), options);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            // An option that was not given is skipped, which keeps the file's value instead of
            // resetting it to the default.
            if (!added[i] || added[i]->count() == 0 || row.name == "--config") continue;
            // Remembered for the error message, which names the option at fault.
            current = &row;
            switch (row.shape) {
                case OptionShape::Flag: row.apply(options, Json(true)); break;
                case OptionShape::OffFlag: row.apply(options, Json(false)); break;
                case OptionShape::Value: row.apply(options, FromCommandLine(row, values[i].back())); break;
                case OptionShape::List: {
                    // The items are passed in a single call: a row that clears its list first
                    // would keep just the last item if it were called for each.
                    Json list = Json::array();
                    for (const auto& text : values[i]) list.push_back(FromCommandLine(row, text));
                    row.apply(options, list);
                    break;
                }
            }
        }
    } catch (const OptionError& error) {
        err << "gameserver: " << (current ? current->name : std::string("option")) << ": " << error.what() << "\n";
        result.exitCode = 2;
        return result;
    } catch (const std::exception& error) {
        err << "gameserver: " << error.what() << "\n";
        result.exitCode = 2;
        return result;
    }
    // Set only once everything was applied, so a failure returns no half-filled options.
    result.options = std::move(options);
    return result;
}

// Lists all rows, including those that exist only in the config file, whose first cell stays
// blank.
std::string OptionTableMarkdown() {
    const ServerOptions defaults;
    std::ostringstream out;
    out << "| Option | Config key | Default | Meaning |\n|---|---|---|---|\n";
    for (const auto& row : OptionTable()) {
        std::string name =
            row.name.empty() ? "" : "`" + row.name + (row.valueName.empty() ? "" : " " + row.valueName) + "`";
        std::string key = row.configKey.empty() ? "" : "`" + row.configKey + "`";
        std::string help = row.help;
        std::string escaped;
        // A bar inside a cell would start a new column even between backticks, so
        // "required|optional" becomes "required\|optional". The help is written as it is, so its
        // texts must contain no bar.
        for (char c : name) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
        out << "| " << escaped << " | " << key << " | " << row.show(defaults) << " | " << help << " |\n";
    }
    return out.str();
}

}  // namespace GameServer
