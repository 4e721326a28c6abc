// gameserver-admin: operator tool working on the server's storage directly.
#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/api/GameServerApp.h"
#include "server/console/ConsoleOperators.h"
#include "server/console/rollup/RollupRebuild.h"
#include "server/console/seed/SyntheticSeed.h"
#include "server/core/Clock.h"
#include "server/core/ServerOptions.h"
#include "server/privacy/EventRetention.h"
#include "server/privacy/PlayerDataExport.h"
#include "server/privacy/PlayerErasure.h"
#include "server/storage/StorageFactory.h"

using namespace GameServer;

namespace {

// Looks up a game that must already exist, so a mistyped package id fails instead of creating a
// game. The exception ends in main's catch block, which prints it and returns 1. create-game and
// seed-synthetic use EnsureGame instead, since they may create the game.
Game RequireGame(Storage& storage, const std::string& packageId) {
    auto game = storage.FindGame(packageId);
    if (!game) throw std::runtime_error("unknown game " + packageId + " (create it with create-game)");
    return *game;
}

// Deletions are journalled beside the database the server of that folder uses.
std::filesystem::path JournalOf(const std::string& dataDir) {
    // Uses the same fallback as the OpenStorage call in main, so without --data-dir both work from
    // the default folder. The path follows the data folder only: a --storage URL does not move the
    // journal.
    return (dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir)) / "deletions.jsonl";
}

// "YYYY-MM-DD" as the seconds of that UTC midnight.
std::int64_t ParseDay(const std::string& text) {
    // The zero start values matter when extraction stops early: they are no valid month, day or
    // dash, so the check below refuses the text.
    int year = 0;
    unsigned month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    std::istringstream in(text);
    in >> year >> dash1 >> month >> dash2 >> day;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Each test catches something the others let through. eof() holds only when the day's digits
    // ran to the end of the text, the length of 10 refuses short forms such as 2024-3-5, and ok()
    // refuses days the calendar lacks, such as 2023-02-29.
    if (!in || !in.eof() || dash1 != '-' || dash2 != '-' || text.size() != 10 || !date.ok())
        throw std::runtime_error("--start wants a day YYYY-MM-DD, not \"" + text + "\"");
    // sys_days counts whole days since 1970-01-01, so 2024-01-01 is day 19723 and gives 19723 *
    // 86400 = 1704067200.
    return std::chrono::sys_days{date}.time_since_epoch().count() * 86400;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"gameserver-admin: operator tool for the gameserver's storage"};
    // Exactly one subcommand is accepted. The chain of parsed() tests below relies on this: one
    // branch runs, and no command can be silently passed over for another.
    cli.require_subcommand(1);
    std::string storageUrl;
    std::string dataDir;
    cli.add_option("--storage", storageUrl, "sqlite:PATH or postgresql://... (default: sqlite in --data-dir)");
    cli.add_option("--data-dir", dataDir, "The server's data folder");

    // These variables are shared: several subcommands bind their options to the same one, which
    // works because only one subcommand is parsed per run. A default set here therefore applies to
    // every command that reads the variable.
    std::string game;
    std::int32_t board = 0;
    // The defaults make weekly periods that start on Monday: 7 * 24 * 3600 = 604800 seconds,
    // anchored at 4 * 24 * 3600 = 345600, which is 1970-01-05 00:00 UTC, a Monday.
    std::int64_t periodSeconds = 7 * 24 * 3600;
    std::int64_t periodAnchor = 4 * 24 * 3600;
    std::int64_t player = 0;
    // file names the input for import-friends but the output for the two export commands, where an
    // empty value means standard output.
    std::string key, value, file, channel, country;

    auto* createGame = cli.add_subcommand("create-game", "Create a game (no-op when it exists)");
    createGame->add_option("package_id", game)->required();
    auto* listGames = cli.add_subcommand("list-games", "List games and their boards");
    auto* createBoard = cli.add_subcommand("create-board", "Create or change a leaderboard");
    createBoard->add_option("--game", game)->required();
    createBoard->add_option("--board", board)->required();
    createBoard->add_option("--period-seconds", periodSeconds, "Length of the \"periodically\" period")
        ->capture_default_str();
    createBoard->add_option("--period-anchor", periodAnchor, "Start of a period, seconds since 1970 UTC")
        ->capture_default_str();
    auto* importFriends = cli.add_subcommand("import-friends", "Import friend links: lines of two player ids");
    importFriends->add_option("--game", game)->required();
    importFriends->add_option("file", file, "File of \"ID ID\" lines (- for standard input)")->required();
    auto* setCountry = cli.add_subcommand("set-country", "Set a player's country code");
    setCountry->add_option("--game", game)->required();
    setCountry->add_option("--player", player)->required();
    setCountry->add_option("country", country)->required();
    auto* setConfig = cli.add_subcommand("set-config", "Set a remote-config value");
    setConfig->add_option("--game", game)->required();
    setConfig->add_option("key", key)->required();
    setConfig->add_option("value", value)->required();
    auto* deleteConfig = cli.add_subcommand("delete-config", "Remove a remote-config value");
    deleteConfig->add_option("--game", game)->required();
    deleteConfig->add_option("key", key)->required();
    auto* deletePlayer = cli.add_subcommand("delete-player", "Delete a player and all their data");
    deletePlayer->add_option("--game", game)->required();
    deletePlayer->add_option("--player", player)->required();
    auto* exportPlayer = cli.add_subcommand("export-player", "Everything held about a player, as one JSON document");
    exportPlayer->add_option("--game", game)->required();
    exportPlayer->add_option("--player", player)->required();
    exportPlayer->add_option("--output", file, "File to write (default: standard output)");
    auto* applyDeletions =
        cli.add_subcommand("apply-deletions", "Delete again every recorded deletion (after restoring a backup)");
    std::vector<std::filesystem::path> journals;
    applyDeletions->add_option("--journal", journals,
                               "Deletion journal to read (repeatable; default: deletions.jsonl in --data-dir)");
    int days = 0;
    auto* retainEvents = cli.add_subcommand("retain-events", "Remove event records older than N days, now");
    // The range is checked while parsing, so zero or a negative number of days is refused before
    // the storage is opened or a record removed.
    retainEvents->add_option("--days", days)->required()->check(CLI::Range(1, 36500));
    auto* countEvents = cli.add_subcommand("count-events", "Count event-log records");
    countEvents->add_option("--game", game);
    countEvents->add_option("--channel", channel, "ad or level");
    auto* exportEvents = cli.add_subcommand("export-events", "Export event-log records as JSON lines");
    exportEvents->add_option("--game", game);
    exportEvents->add_option("--channel", channel, "ad or level");
    exportEvents->add_option("--output", file, "File to write (default: standard output)");
    auto* migrations = cli.add_subcommand("migrations", "Show the schema migration status (applies none)");
    auto* migrate = cli.add_subcommand("migrate", "Apply pending schema migrations");
    std::string redisUrl, keyFile;
    auto* rebuildIndex = cli.add_subcommand(
        "rebuild-index", "Load every stored list into the rank index again (a Redis restarted empty or flushed)");
    rebuildIndex->add_option("--redis", redisUrl, "redis://HOST:PORT of the shared index")->required();
    rebuildIndex->add_option("--secret-key-file", keyFile, "The servers' key file (default: DATA_DIR/server.key)");

    std::string operatorName, operatorRole;
    auto* createOperator = cli.add_subcommand(
        "create-operator", "Create an operator of the console; prints their one-time password (shown only here)");
    createOperator->add_option("name", operatorName, "Letters, digits and . _ @ -")->required();
    // The role is checked against the three names at parse time, so a misspelt one ends the run
    // before the storage is opened.
    createOperator->add_option("--role", operatorRole, "viewer, editor or admin")
        ->required()
        ->check(CLI::IsMember({"viewer", "editor", "admin"}));
    bool ifNoOperators = false;
    createOperator->add_flag("--if-no-operators", ifNoOperators,
                             "Only when the console has no operator yet; else print nothing and succeed");
    // --players, --days and --seed write straight into this struct. Only the start day needs a
    // text of its own, because it is converted after parsing.
    SyntheticSeedOptions seedOptions;
    std::string seedStart;
    auto* seedSynthetic = cli.add_subcommand(
        "seed-synthetic", "Fill a game with synthetic players, their play, ads and scores (for trying the console)");
    seedSynthetic->add_option("--game", game, "Package id (the game is created when missing)")->required();
    seedSynthetic->add_option("--players", seedOptions.players)->required()->check(CLI::Range(0, 10000000));
    seedSynthetic->add_option("--days", seedOptions.days)->required()->check(CLI::Range(1, 3650));
    seedSynthetic->add_option("--seed", seedOptions.seed)->required();
    seedSynthetic->add_option("--start", seedStart, "First day, YYYY-MM-DD (default: --days days before today)");
    auto* rebuildRollups =
        cli.add_subcommand("rebuild-rollups", "Count the console's roll-ups again from the stored event records");
    rebuildRollups->add_option("--game", game, "Only this game's (package id)");

    // Parsing has its own try block because CLI11 also reports --help by throwing. cli.exit prints
    // the fitting text and gives the exit code, which is 0 for help and nonzero for a usage error.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return cli.exit(error);
    }

    try {
        auto storage = OpenStorage(storageUrl, dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir));
        // Must stay ahead of the Migrate call below: this command only reports, and after a
        // migration there would be nothing pending left to show.
        if (migrations->parsed()) {
            auto status = storage->GetMigrationStatus();
            std::cout << "schema version " << status.currentVersion << " of " << status.latestVersion << "\n";
            for (const auto& [version, at] : status.applied)
                std::cout << "  " << version << " applied at " << at << "\n";
            if (status.currentVersion < status.latestVersion)
                std::cout << "pending: the server applies them at start\n";
            return 0;
        }
        // Every command other than migrations brings the schema up to date first, so the branches
        // below can rely on the current tables. Even a reading command such as list-games may
        // therefore change the schema of an older database.
        storage->Migrate();
        if (rebuildIndex->parsed()) {
            // Gives up this tool's own storage before the server application below is handed the
            // same storage URL and data folder.
            storage.reset();
            // The server's own start-up path: checks the key, loads every list, then stops.
            ServerOptions options;
            options.storage = storageUrl;
            options.dataDir = dataDir;
            options.redis = redisUrl;
            options.secretKeyFile = keyFile;
            // The schema was already migrated above, so the application need not do it again.
            options.migrate = false;
            options.accessLog = false;
            options.workers = 1;
            // Constructing the application is the whole job; nothing is started on it afterwards.
            // If the constructor throws, the success line is skipped and the catch block returns
            // 1.
            GameServerApp app(options);
            std::cout << "rank index rebuilt\n";
            return 0;
        }
        // The migration itself has already run above, so this branch only prints the version
        // reached.
        if (migrate->parsed()) {
            std::cout << "schema version " << storage->GetMigrationStatus().currentVersion << "\n";
        } else if (createOperator->parsed()) {
            // Returns 0 without output, so a set-up script can run the command every time and take
            // empty output to mean that no operator was created.
            if (ifNoOperators && ConsoleOperators::Any(*storage)) return 0;
            // The returned text is the only thing written to standard output, so a script can
            // capture it whole.
            std::cout << ConsoleOperators::CreateFromTool(*storage, operatorName, operatorRole, Clock().NowSeconds())
                      << "\n";
        } else if (createGame->parsed()) {
            // The game is printed from the returned record, so the id shown is the stored one
            // whether the game is new or already existed.
            auto created = storage->EnsureGame(game);
            std::cout << "game " << created.packageId << " (id " << created.id << ")\n";
        } else if (listGames->parsed()) {
            for (const auto& g : storage->ListGames()) {
                std::cout << g.packageId << "\n";
                for (const auto& b : storage->ListBoards(g.id))
                    std::cout << "  board " << b.number << " period " << b.periodSeconds << " s from " << b.periodAnchor
                              << "\n";
            }
        } else if (createBoard->parsed()) {
            // The option itself carries no range check, so zero and negative lengths are stopped
            // here, before the game is looked up or a board written.
            if (periodSeconds <= 0) throw std::runtime_error("--period-seconds must be positive");
            auto g = RequireGame(*storage, game);
            // The board is handed over whole, with both period values. Changing a board without
            // repeating --period-seconds therefore passes the default 604800, not the length it
            // had before.
            storage->SetBoard(Board{g.id, board, periodSeconds, periodAnchor});
            std::cout << "board " << board << " of " << game << "\n";
        } else if (importFriends->parsed()) {
            auto g = RequireGame(*storage, game);
            std::ifstream in;
            // Reads standard input unless a file is named. The stream object is declared outside
            // the if so that it outlives the pointer to it through the loop.
            std::istream* source = &std::cin;
            if (file != "-") {
                in.open(file);
                if (!in) throw std::runtime_error("cannot read " + file);
                source = &in;
            }
            std::string line;
            int count = 0;
            int lineNumber = 0;
            while (std::getline(*source, line)) {
                // Counted before any line is skipped, so the number in an error message matches
                // the line in the file, comments and blank lines included.
                ++lineNumber;
                // Turns the usual separators into spaces, so "12,34", "12;34" and a tab between
                // the ids all read as the two fields 12 and 34.
                for (auto& c : line)
                    if (c == ',' || c == '\t' || c == ';') c = ' ';
                std::istringstream fields(line);
                PlayerId a = 0, b = 0;
                // Skips blank lines and lines whose first visible character is #. The npos test
                // must come first, because it keeps the index on its right within the line.
                if (line.find_first_not_of(' ') == std::string::npos || line[line.find_first_not_of(' ')] == '#')
                    continue;
                // Only the first two fields are read; further text on the line is ignored. Links
                // from earlier lines have already been handed to the storage when this throws, so
                // a failed import may be partly done.
                if (!(fields >> a >> b))
                    throw std::runtime_error("line " + std::to_string(lineNumber) + ": want two ids");
                // Counts each pair handed to the storage, so a pair listed twice in the input
                // counts twice in the total.
                storage->AddFriendLink(g.id, a, b);
                ++count;
            }
            std::cout << count << " friend links imported\n";
        } else if (setCountry->parsed()) {
            auto g = RequireGame(*storage, game);
            if (!storage->SetPlayerCountry(g.id, player, country)) throw std::runtime_error("no such player");
        } else if (setConfig->parsed()) {
            storage->SetRemoteConfig(RequireGame(*storage, game).id, key, value);
        } else if (deleteConfig->parsed()) {
            if (!storage->DeleteRemoteConfig(RequireGame(*storage, game).id, key))
                throw std::runtime_error("no such key");
        } else if (deletePlayer->parsed()) {
            // Recorded like the player's own deletion, so apply-deletions repeats it after a restore.
            PlayerErasure erasure(*storage, JournalOf(dataDir));
            const std::size_t rows = erasure.Delete(RequireGame(*storage, game).id, player, Clock().NowSeconds());
            // A count of zero rows is reported as an error with exit code 1, so a mistyped player
            // id does not look like a successful deletion.
            if (rows == 0) throw std::runtime_error("no such player (the deletion is recorded anyway)");
            std::cout << "player " << player << " deleted, " << rows
                      << " rows (restart the server to rebuild its rank index)\n";
        } else if (exportPlayer->parsed()) {
            std::ofstream out;
            // The sink points at standard output or at the file stream, so the writing code below
            // is the same for both. The file stream is declared first and outlives every use of
            // the pointer.
            std::ostream* sink = &std::cout;
            if (!file.empty()) {
                out.open(file, std::ios::trunc);
                if (!out) throw std::runtime_error("cannot write " + file);
                sink = &out;
            }
            // The document arrives in pieces that go straight to the sink, so this tool never
            // holds the whole export in memory.
            const bool found = PlayerDataExport::Write(
                *storage, RequireGame(*storage, game), player, Clock().NowSeconds(),
                [&](std::string_view piece) { sink->write(piece.data(), static_cast<std::streamsize>(piece.size())); });
            if (!found) throw std::runtime_error("no such player");
            // Flushing first forces buffered bytes out, so a failure such as a full disk shows in
            // the stream state tested next instead of after success was reported.
            sink->flush();
            if (!*sink) throw std::runtime_error("could not write the export");
        } else if (applyDeletions->parsed()) {
            // Journals named with --journal replace the default one; they are not added to it. To
            // read both, name the default file as well.
            if (journals.empty() && !dataDir.empty()) journals.push_back(JournalOf(dataDir));
            // Built without a journal path, unlike in delete-player: the deletions come from the
            // journals passed to ApplyRecorded.
            const auto applied = PlayerErasure(*storage, {}).ApplyRecorded(journals);
            std::cout << applied.deletions << " recorded deletions applied, " << applied.rowsRemoved
                      << " restored rows removed\n";
        } else if (seedSynthetic->parsed()) {
            // Integer division drops the time of day: 1704100000 / 86400 is 19723, and times 86400
            // that gives 1704067200, the UTC midnight of that day.
            const std::int64_t today = Clock().NowSeconds() / 86400 * 86400;
            // Without --start, the seeded days end where today begins: --days 7 starts seven
            // midnights back, so today itself is not among them.
            seedOptions.startSeconds =
                seedStart.empty() ? today - std::int64_t{seedOptions.days} * 86400 : ParseDay(seedStart);
            // The game is created when missing, and each progress line is flushed at once, so a
            // long run shows how far it is.
            const auto summary = SyntheticSeed::Run(*storage, storage->EnsureGame(game), seedOptions,
                                                    [](const std::string& line) { std::cout << line << std::endl; });
            std::cout << summary.players << " players, " << summary.levelRecords << " gameplay and "
                      << summary.adRecords << " ad records, " << summary.scores << " scores, " << summary.bindings
                      << " bound accounts in " << summary.seconds << " s\n";
        } else if (retainEvents->parsed()) {
            // The clock is captured by reference, so it must be declared before the retention
            // object and outlive it.
            Clock clock;
            EventRetention retention(*storage, days, [&clock] { return clock.NowSeconds(); });
            std::cout << retention.RunOnce() << " event records removed\n";
        } else if (rebuildRollups->parsed()) {
            // An empty optional stands for all games. A package id that was given but is unknown
            // throws, so a typing mistake never widens the rebuild to every game.
            std::optional<GameId> g;
            if (!game.empty()) g = RequireGame(*storage, game).id;
            // Progress goes to standard error and returns to the start of the same line each time,
            // which leaves only the final result on standard output for scripts.
            const auto rebuilt = RollupRebuild::Run(*storage, g, [](std::int64_t done, std::int64_t last) {
                std::cerr << "\r" << done << " of " << last << " records counted" << std::flush;
            });
            std::cerr << "\n";
            std::cout << "roll-ups rebuilt from " << rebuilt.records << " records\n";
        } else if (countEvents->parsed()) {
            std::optional<GameId> g;
            if (!game.empty()) g = RequireGame(*storage, game).id;
            std::cout << storage->CountEvents(g, channel, false) << "\n";
        } else if (exportEvents->parsed()) {
            std::optional<GameId> g;
            if (!game.empty()) g = RequireGame(*storage, game).id;
            std::ofstream out;
            std::ostream* sink = &std::cout;
            if (!file.empty()) {
                out.open(file, std::ios::trunc);
                if (!out) throw std::runtime_error("cannot write " + file);
                sink = &out;
            }
            // Records are written one by one as the storage hands them over, so the export does
            // not collect the log in memory first.
            storage->ForEachEvent(g, channel, [&](const EventRecord& record) {
                // The stored body is parsed and nested under "record", so readers get an object
                // and not a quoted string. This JSON type sorts its keys, so they come out
                // alphabetically, starting with channel and contentHash, and not in the order
                // written here.
                nlohmann::json line{{"gameId", record.gameId},         {"playerId", record.playerId},
                                    {"channel", record.channel},       {"valid", record.valid},
                                    {"receivedAt", record.receivedAt}, {"contentHash", record.contentHash}};
                // Stored records passed the depth check when they arrived.
                line["record"] = nlohmann::json::parse(record.body, nullptr, false);
                *sink << line.dump() << "\n";
            });
        }
    } catch (const std::exception& error) {
        // Errors go to standard error, so they never mix with an export or a password on standard
        // output.
        std::cerr << "gameserver-admin: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
