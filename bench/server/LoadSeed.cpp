// Seeding and raw-insert helper of the server load benchmark.
//
//   gameserver-load-seed seed --storage URL --data-dir DIR --game PKG --board N --entries N
//                             --sample K --players-out FILE
//     creates the game and board, bulk-inserts N players with a lifetime score
//     each straight into the database (one statement, not N requests), gives K
//     random ones a known secret and writes "playerId secret" lines for wrk.
//   gameserver-load-seed raw-insert --storage URL --data-dir DIR --game PKG --records N --batch B
//                                   --players-in FILE
//     inserts N event records of the benchmark's shape in batches of B through
//     Storage::InsertEvents, one batch after the other, and prints records/s.
#include <sqlite3.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "server/api/GameServerApp.h"
#include "server/core/Crypto.h"
#include "server/storage/StorageFactory.h"
#ifdef GAMESERVER_WITH_POSTGRES
#include "server/storage/PostgresConnection.h"
#endif

namespace {

using namespace GameServer;

// Fills a game server's database directly and times event inserts, without sending requests to a
// server. The command line fills one options struct, which goes to one of two jobs. Seeding
// prepares the schema, game and board through the storage layer, bulk-loads players and scores
// with its own SQL, then reads the board back to choose who gets a secret. The file it writes
// supplies the player ids for the insert job, which builds its records in memory and times only
// the storage calls. The storage URL decides between the SQLite and PostgreSQL paths.
struct SeedOptions {
    std::string storage;
    std::string dataDir;
    std::string game;
    int board = 1;
    std::int64_t entries = 1000;
    int sample = 1000;
    std::string playersOut;
    std::int64_t records = 10000;
    int batch = 50;
    std::string playersIn;
};

std::string SqlitePath(const std::string& url, const std::string& dataDir) {
    // No URL means the default database file inside the data folder.
    if (url.empty()) return dataDir + "/gameserver.sqlite";
    std::string path = url.substr(7);
    if (path.starts_with("//")) path = path.substr(2);
    return path;
}

// Prepares, binds and runs one statement, and throws with SQLite's message on failure. None of the
// callers needs result rows, so a single step is enough.
void SqliteExec(sqlite3* db, const std::string& sql, GameId game, std::int32_t board, std::int64_t entries) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    // Every statement below takes ?1 game, ?2 board, ?3 entries (unused ones are ignored).
    int count = sqlite3_bind_parameter_count(statement);
    if (count >= 1) sqlite3_bind_int64(statement, 1, game);
    if (count >= 2) sqlite3_bind_int64(statement, 2, board);
    if (count >= 3) sqlite3_bind_int64(statement, 3, entries);
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// The embedded schema: one transaction, rows generated inside SQLite.
void BulkSqlite(const std::string& path, GameId game, std::int32_t board, std::int64_t entries) {
    // Opens a connection of its own beside the storage object, so the tables must already exist:
    // Seed migrates first.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    try {
        // Waits up to 10 seconds for a lock held by another connection before giving up.
        sqlite3_busy_timeout(db, 10000);
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
        // not halfway through the inserts.
        SqliteExec(db, "BEGIN IMMEDIATE", 0, 0, 0);
        // The recursive query counts from 1 to ?3 and makes one player per number, with a device
        // id such as "bench-2-17" for board 2. The scores statement finds the players again by
        // that prefix; the dash after the board number keeps board 1 from matching players of
        // board 11.
        SqliteExec(db,
                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?3) "
                   "INSERT INTO players (game_id, name, advertising_id, device_id, device_json, created_at) "
                   "SELECT ?1, 'bench ' || ?2 || '-' || x, '', 'bench-' || ?2 || '-' || x, '{}', 0 FROM n",
                   game, board, entries);
        // Scores with many ties (1,000 distinct values), reach order by id.
        SqliteExec(db,
                   "INSERT INTO scores (game_id, board, bucket, class_key, player_id, score, metadata, reached_at) "
                   "SELECT ?1, ?2, 'lifetime', -1099511627776, id, (id * 7919) % 1000, '', id FROM players "
                   "WHERE game_id = ?1 AND device_id LIKE 'bench-' || ?2 || '-%'",
                   game, board, 0);
        SqliteExec(db, "COMMIT", 0, 0, 0);
    } catch (...) {
        // Closing with the transaction still open rolls it back, so a failure leaves neither
        // players nor scores behind.
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

// Stores all hashes in one transaction, or none if a row fails: the loop stops at the first error
// and the transaction is rolled back before the exception is thrown.
void SqliteSecrets(const std::string& path, GameId game, const std::vector<std::pair<PlayerId, std::string>>& hashes) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO player_secrets (secret_hash, game_id, player_id) VALUES (?, ?, ?)", -1, &insert,
                       nullptr);
    bool ok = insert != nullptr;
    for (const auto& [id, hash] : hashes) {
        if (!ok) break;
        // A statement that has been stepped must be reset before it can be bound again; on the
        // first pass this does nothing.
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, hash.c_str(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, game);
        sqlite3_bind_int64(insert, 3, id);
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_finalize(insert);
    // Copied here because the COMMIT or ROLLBACK below replaces the connection's message and
    // closing ends its lifetime.
    std::string error = sqlite3_errmsg(db);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("sqlite: " + error);
}

#ifdef GAMESERVER_WITH_POSTGRES
void PostgresSecrets(const std::string& url, GameId game, const std::vector<std::pair<PlayerId, std::string>>& hashes) {
    PostgresConnection connection(url);
    connection.Run("BEGIN");
    for (const auto& [id, hash] : hashes) {
        connection.Run(
            "INSERT INTO player_secrets (game_id, secret_hash, player_id) VALUES ($1::bigint, $2::text, $3::bigint)",
            PostgresParams().Add(game).Add(hash).Add(id));
    }
    connection.Run("COMMIT");
}

void BulkPostgres(const std::string& url, GameId game, std::int32_t board, std::int64_t entries) {
    PostgresConnection connection(url);
    // One statement does both inserts: RETURNING passes the new ids to the scores insert, so no
    // lookup by device id is needed and no explicit transaction either. The score (id * 7919) %
    // 1000 gives 919 for id 1, 838 for id 2 and 919 again for id 1001, so any 1,000 consecutive
    // ids take each score once.
    connection.Run(
        "WITH p AS (INSERT INTO players (game_id, name, device_id, created_at) "
        "SELECT $1::bigint, 'bench ' || $2::int || '-' || g, 'bench-' || $2::int || '-' || g, 0 "
        "FROM generate_series(1, $3::bigint) g RETURNING id) "
        "INSERT INTO scores (game_id, board, bucket, class, player_id, score, reached_at) "
        "SELECT $1::bigint, $2::int, 'lifetime', NULL, id, (id * 7919) % 1000, id FROM p",
        PostgresParams().Add(game).Add(board).Add(entries));
}
#endif

int Seed(const SeedOptions& options) {
    auto start = std::chrono::steady_clock::now();
    auto storage = OpenStorage(options.storage, options.dataDir);
    // Migration comes first: the game and board calls and the direct SQL below all need the
    // tables.
    storage->Migrate();
    Game game = storage->EnsureGame(options.game);
    storage->EnsureBoard(Board{game.id, options.board});
    if (IsPostgresUrl(options.storage)) {
#ifdef GAMESERVER_WITH_POSTGRES
        BulkPostgres(options.storage, game.id, options.board, options.entries);
#endif
    } else {
        BulkSqlite(SqlitePath(options.storage, options.dataDir), game.id, options.board, options.entries);
    }

    // Known secrets for a random sample, hashed with the server's own key.
    std::string key = GameServerApp::LoadOrCreateSecretKey(std::filesystem::path(options.dataDir) / "server.key");
    // The bucket name has to equal the one in the bulk SQL, otherwise the rows just written are
    // not found.
    ScoreListKey list{game.id, options.board, "lifetime", std::nullopt};
    std::vector<PlayerId> ids;
    storage->ForEachScore(list, [&](const ScoreEntry& entry) { ids.push_back(entry.playerId); });
    std::mt19937_64 random(std::random_device{}());
    std::shuffle(ids.begin(), ids.end(), random);
    // Shuffling and then cutting gives a random sample without repeats. The minimum matters on a
    // small board: resizing 200 ids to 1000 would pad the list with zero ids.
    ids.resize(std::min<std::size_t>(ids.size(), static_cast<std::size_t>(options.sample)));
    std::ofstream out(options.playersOut, std::ios::trunc);
    std::vector<std::pair<PlayerId, std::string>> hashes;
    for (PlayerId id : ids) {
        std::string secret = Crypto::RandomHex(32);
        // The database receives only the keyed hash; the secret itself goes only to the players
        // file.
        hashes.emplace_back(id, Crypto::HmacSha256Hex(key, secret));
        out << id << ' ' << secret << '\n';
    }
    // Checked before the secrets are stored, so an unwritable file stops the run without leaving
    // secrets nobody can read. Players and scores are already committed by then.
    if (!out.flush()) throw std::runtime_error("cannot write " + options.playersOut);
    // One transaction for all of them (one commit, not one per player).
    if (IsPostgresUrl(options.storage)) {
#ifdef GAMESERVER_WITH_POSTGRES
        PostgresSecrets(options.storage, game.id, hashes);
#endif
    } else {
        SqliteSecrets(SqlitePath(options.storage, options.dataDir), game.id, hashes);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "seeded board " << options.board << " with " << options.entries << " entries in " << seconds << " s\n";
    return 0;
}

int RawInsert(const SeedOptions& options) {
    auto storage = OpenStorage(options.storage, options.dataDir);
    storage->Migrate();
    Game game = storage->EnsureGame(options.game);
    std::vector<PlayerId> players;
    std::ifstream in(options.playersIn);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        PlayerId id = 0;
        // Takes the id at the start of each line and leaves the secret unread; lines that do not
        // start with a number are skipped.
        if (fields >> id) players.push_back(id);
    }
    if (players.empty()) throw std::runtime_error("no players in " + options.playersIn);

    // Records as the server stores them: the body as sent, the hash of its
    // content without "userId"; built before the clock starts.
    std::vector<std::vector<EventRecord>> batches;
    // A random session id for the whole run, so that a repeat run on the same database almost
    // surely produces other contents and other hashes.
    std::int64_t salt = static_cast<std::int64_t>(std::random_device{}() % 1000000);
    for (std::int64_t n = 0; n < options.records;) {
        std::vector<EventRecord> batch;
        // Each batch belongs to one player, taken in turn. With batches of 50 and three players,
        // records 0, 50 and 100 start batches for players 0, 1 and 2, and record 150 returns to
        // player 0.
        PlayerId player = players[static_cast<std::size_t>(n / options.batch) % players.size()];
        // `n` advances here and not in the outer loop, so the last batch may be short: 120 records
        // in batches of 50 give 50, 50 and 20.
        for (int i = 0; i < options.batch && n < options.records; ++i, ++n) {
            // The record number goes into eventAt, so no two records of a run have the same
            // content.
            std::string content = R"({"sessionId":)" + std::to_string(salt) + R"(,"appVersion":"0.1.0","eventAt":)" +
                                  std::to_string(n) + R"(.5,"data":{"level":)" + std::to_string(n % 500) +
                                  R"(,"result":"WIN"}})";
            // substr(1) drops the opening brace of `content`, so that userId becomes the first
            // field of the same object.
            std::string body = R"({"userId":)" + std::to_string(player) + "," + content.substr(1);
            batch.push_back(EventRecord{game.id, player, "level", Crypto::Sha256Hex(content), body, true, 0});
        }
        batches.push_back(std::move(batch));
    }
    auto start = std::chrono::steady_clock::now();
    std::size_t added = 0;
    // Batches go in one after another on this thread, so the rate is that of a single writer.
    for (const auto& batch : batches) added += storage->InsertEvents(batch);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // InsertEvents returns how many records it added; a shortfall is reported but does not fail
    // the run.
    if (added != static_cast<std::size_t>(options.records)) {
        std::cerr << "only " << added << " of " << options.records << " records were new\n";
    }
    // Only the rate goes to standard output, cut to a whole number; messages go to standard error,
    // so a script can read the figure directly.
    std::cout << static_cast<std::int64_t>(static_cast<double>(options.records) / seconds) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli("Seeding and raw-insert helper of the server load benchmark");
    cli.require_subcommand(1);
    SeedOptions options;
    // Adds the options both subcommands need. They write to the same struct, which is fine because
    // exactly one subcommand runs.
    auto common = [&](CLI::App* command) {
        command->add_option("--storage", options.storage, "storage URL, as the server takes it");
        command->add_option("--data-dir", options.dataDir, "the server's data folder (its secret key)")->required();
        command->add_option("--game", options.game, "game package id")->required();
        // Accepts a value and discards it, so the server's own arguments can be passed on
        // unchanged.
        command->add_option(
            "--redis", [](const CLI::results_t&) { return true; }, "ignored (the server's option)");
    };
    CLI::App* seed = cli.add_subcommand("seed", "bulk-insert a board's players and scores");
    common(seed);
    seed->add_option("--board", options.board, "board number");
    seed->add_option("--entries", options.entries, "players with a score");
    seed->add_option("--sample", options.sample, "players given a known secret");
    seed->add_option("--players-out", options.playersOut, "file of \"playerId secret\" lines")->required();
    CLI::App* raw = cli.add_subcommand("raw-insert", "time batched event inserts into the storage");
    common(raw);
    raw->add_option("--records", options.records, "records in all");
    raw->add_option("--batch", options.batch, "records per batch");
    raw->add_option("--players-in", options.playersIn, "players file written by seed")->required();
    // Returns from main by itself on a parse error or a help request.
    CLI11_PARSE(cli, argc, argv);
    try {
        if (seed->parsed()) return Seed(options);
        // Exactly one subcommand is required, so if it was not seed it must be raw-insert.
        return RawInsert(options);
    } catch (const std::exception& e) {
        std::cerr << "gameserver-load-seed: " << e.what() << "\n";
        return 1;
    }
}
