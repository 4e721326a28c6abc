/*
 * Keeps games, boards, players, scores, event records, log-ins and settings in one SQLite file.
 * Writes share a single connection under a recursive lock and reads use a small pool; both are
 * handed out as a Lease, on which Statement and Transaction work. Migrate brings the file to the
 * schema the queries expect, so it has to run before them. Writes of several steps commit as a
 * whole or roll back when an exception leaves the method. ChangeStamp tells callers whether
 * something may have been committed since an earlier look.
 */
#include "server/storage/SqliteStorage.h"

#include "server/storage/RollupSchema.h"

#include <spdlog/spdlog.h>

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>

namespace GameServer {
namespace {

// A score without a class is stored under a class value no 32-bit class can take.
constexpr std::int64_t NO_CLASS = -(std::int64_t{1} << 40);

// The class is part of the primary key of scores, where a null could neither be stored nor matched
// by the upsert, so a missing class gets a real number: -(2^40) = -1099511627776, far below the
// 32-bit minimum of -2147483648.
std::int64_t ClassKey(const std::optional<std::int32_t>& clazz) { return clazz ? *clazz : NO_CLASS; }

// The inverse of ClassKey. The narrowing cast loses nothing for keys that ClassKey wrote, since
// each is either NO_CLASS or a widened 32-bit value.
std::optional<std::int32_t> ClassFromKey(std::int64_t key) {
    if (key == NO_CLASS) return std::nullopt;
    return static_cast<std::int32_t>(key);
}

// "[1,2,3]": a list of ids as one bound parameter, read back with json_each.
std::string IdList(const std::vector<PlayerId>& ids) {
    // An empty list gives "[]", which json_each expands to no rows; the lookups return before they
    // get that far.
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) text += ",";
        text += std::to_string(ids[i]);
    }
    return text + "]";
}

// Wall-clock time, used for the rows this storage stamps itself (games and applied migrations).
// Times of players, scores and events come from the caller.
std::int64_t NowUnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Every row of one player (the player's own first), and their friend links:
// what a deletion removes.
const char* const PLAYER_ROWS[] = {
    "DELETE FROM players WHERE game_id = ? AND id = ?",
    "DELETE FROM player_secrets WHERE game_id = ? AND player_id = ?",
    "DELETE FROM scores WHERE game_id = ? AND player_id = ?",
    "DELETE FROM bindings WHERE game_id = ? AND player_id = ?",
    "DELETE FROM login_tokens WHERE game_id = ? AND player_id = ?",
    // The roll-ups' rows of the player, before the records: their triggers take
    // the player's share out of the counters at once.
    "DELETE FROM rollup_player_days WHERE game_id = ? AND player_id = ?",
    "DELETE FROM rollup_player_sessions WHERE game_id = ? AND player_id = ?",
    "DELETE FROM rollup_player_levels WHERE game_id = ? AND player_id = ?",
    "DELETE FROM rollup_players WHERE game_id = ? AND player_id = ?",
    "DELETE FROM event_records WHERE game_id = ? AND player_id = ?",
};
// Kept apart from PLAYER_ROWS because it takes the player id twice, once for each side of a link,
// while the loops over PLAYER_ROWS bind just a game and a player.
const char* const PLAYER_LINKS = "DELETE FROM friends WHERE game_id = ? AND (player_id = ? OR friend_id = ?)";

// Forward-only: a released step is never edited, a change is a new step.
const char* const MIGRATIONS[] = {
    // 1: games, boards, players and their secrets, scores, remote configuration.
    R"sql(
CREATE TABLE games (id INTEGER PRIMARY KEY, package_id TEXT NOT NULL UNIQUE, created_at INTEGER NOT NULL);
CREATE TABLE boards (game_id INTEGER NOT NULL REFERENCES games(id), number INTEGER NOT NULL,
  period_seconds INTEGER NOT NULL, period_anchor INTEGER NOT NULL, PRIMARY KEY (game_id, number));
CREATE TABLE players (id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL REFERENCES games(id), name TEXT NOT NULL,
  advertising_id TEXT NOT NULL, device_id TEXT NOT NULL, device_json TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX players_game ON players(game_id);
CREATE TABLE player_secrets (secret_hash TEXT PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL);
CREATE INDEX player_secrets_player ON player_secrets(player_id);
CREATE TABLE scores (game_id INTEGER NOT NULL, board INTEGER NOT NULL, bucket TEXT NOT NULL, class_key INTEGER NOT NULL,
  player_id INTEGER NOT NULL, score INTEGER NOT NULL, metadata TEXT NOT NULL, reached_at INTEGER NOT NULL,
  PRIMARY KEY (game_id, board, bucket, class_key, player_id));
CREATE INDEX scores_player ON scores(player_id);
CREATE TABLE remote_config (game_id INTEGER NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (game_id, key));
)sql",
    // 2: countries and avatars, friend links, account bindings.
    R"sql(
ALTER TABLE players ADD COLUMN country_code TEXT NOT NULL DEFAULT '';
ALTER TABLE players ADD COLUMN avatar_url TEXT NOT NULL DEFAULT '';
CREATE INDEX players_country ON players(game_id, country_code);
CREATE TABLE friends (game_id INTEGER NOT NULL, player_id INTEGER NOT NULL, friend_id INTEGER NOT NULL,
  PRIMARY KEY (game_id, player_id, friend_id));
CREATE TABLE bindings (game_id INTEGER NOT NULL, provider TEXT NOT NULL, account_id TEXT NOT NULL,
  player_id INTEGER NOT NULL, login_token_hash TEXT NOT NULL, PRIMARY KEY (game_id, provider, account_id));
CREATE INDEX bindings_player ON bindings(player_id);
)sql",
    // 3: event-log records, one per (game, player, content hash).
    R"sql(
CREATE TABLE event_records (id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL,
  channel TEXT NOT NULL, content_hash TEXT NOT NULL, body TEXT NOT NULL, valid INTEGER NOT NULL,
  received_at INTEGER NOT NULL);
CREATE UNIQUE INDEX event_records_identity ON event_records(game_id, player_id, content_hash);
)sql",
    // 4: a per-game counter of country changes, kept by a trigger so that any
    // writer of the column (the operator tool, plain SQL) moves it.
    R"sql(
CREATE TABLE country_versions (game_id INTEGER PRIMARY KEY, version INTEGER NOT NULL);
CREATE TRIGGER players_country_changed AFTER UPDATE OF country_code ON players
  WHEN OLD.country_code IS NOT NEW.country_code
BEGIN
  INSERT OR IGNORE INTO country_versions (game_id, version) VALUES (NEW.game_id, 0);
  UPDATE country_versions SET version = version + 1 WHERE game_id = NEW.game_id;
END;
)sql",
    // 5: deletions recorded (who and when) so a restored backup can be
    // cleaned again; event records by player (exports) and by age (retention);
    // player ids never handed out twice (a plain rowid key reuses the id of
    // the last player once deleted, and the deletion record would then name
    // the next one), counted on from the highest id ever given.
    R"sql(
CREATE TABLE deletions (id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL,
  deleted_at INTEGER NOT NULL);
CREATE INDEX event_records_player ON event_records(game_id, player_id);
CREATE INDEX event_records_received ON event_records(received_at);
CREATE TABLE players_numbered (id INTEGER PRIMARY KEY AUTOINCREMENT, game_id INTEGER NOT NULL REFERENCES games(id),
  name TEXT NOT NULL, advertising_id TEXT NOT NULL, device_id TEXT NOT NULL, device_json TEXT NOT NULL,
  created_at INTEGER NOT NULL, country_code TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '');
INSERT INTO players_numbered (id, game_id, name, advertising_id, device_id, device_json, created_at, country_code,
  avatar_url)
  SELECT id, game_id, name, advertising_id, device_id, device_json, created_at, country_code, avatar_url FROM players;
DROP TABLE players;
ALTER TABLE players_numbered RENAME TO players;
CREATE INDEX players_game ON players(game_id);
CREATE INDEX players_country ON players(game_id, country_code);
CREATE TRIGGER players_country_changed AFTER UPDATE OF country_code ON players
  WHEN OLD.country_code IS NOT NEW.country_code
BEGIN
  INSERT OR IGNORE INTO country_versions (game_id, version) VALUES (NEW.game_id, 0);
  UPDATE country_versions SET version = version + 1 WHERE game_id = NEW.game_id;
END;
DELETE FROM sqlite_sequence WHERE name IN ('players', 'players_numbered');
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'players', MAX(COALESCE((SELECT MAX(id) FROM players), 0),
                        COALESCE((SELECT MAX(player_id) FROM scores), 0),
                        COALESCE((SELECT MAX(player_id) FROM event_records), 0));
)sql",
    // 6: facts about the server kept with the data.
    R"sql(
CREATE TABLE server_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql",
    // 7: login tokens per device log-in, so each device can log out with its own.
    R"sql(
CREATE TABLE login_tokens (id INTEGER PRIMARY KEY, game_id INTEGER NOT NULL, player_id INTEGER NOT NULL,
  token_hash TEXT NOT NULL, UNIQUE (game_id, player_id, token_hash));
INSERT OR IGNORE INTO login_tokens (game_id, player_id, token_hash)
  SELECT game_id, player_id, login_token_hash FROM bindings WHERE login_token_hash <> '';
)sql",
    // 8: the operator console: operators with their password hashes, their
    // sessions (the token's hash only), the audit of every operator action;
    // and the indexes its player search reads.
    R"sql(
CREATE TABLE operators (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, role TEXT NOT NULL,
  password_hash TEXT NOT NULL, created_at INTEGER NOT NULL, disabled INTEGER NOT NULL DEFAULT 0);
CREATE TABLE operator_sessions (token_hash TEXT PRIMARY KEY, operator_id INTEGER NOT NULL, created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL, last_seen_at INTEGER NOT NULL);
CREATE INDEX operator_sessions_operator ON operator_sessions(operator_id);
CREATE TABLE audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, operator TEXT NOT NULL,
  action TEXT NOT NULL, game_id INTEGER, target TEXT NOT NULL DEFAULT '', old_value TEXT, new_value TEXT,
  outcome TEXT NOT NULL, address TEXT NOT NULL DEFAULT '');
CREATE INDEX audit_log_at ON audit_log(at);
CREATE INDEX players_name ON players(game_id, name COLLATE NOCASE);
CREATE INDEX players_device ON players(game_id, device_id);
CREATE INDEX bindings_account ON bindings(game_id, account_id);
)sql",
    // 9: the console's roll-ups of the event log, kept by triggers on every
    // insert and delete of a record.
    RollupSchema::SqliteStep(),
    // 10: each score list in rank order (score descending, then who reached
    // it first), so a list's top, a player's rank and each period's winner
    // are index walks for the console, never a sort of the list.
    R"sql(
CREATE INDEX IF NOT EXISTS scores_rank ON scores(game_id, board, bucket, class_key, score DESC, reached_at, player_id);
)sql",
    // 11: a bulk load (the synthetic seed) pauses one game's roll-up upkeep and
    // counts the game afterwards, each player once.
    RollupSchema::SqlitePauseStep(),
};
// Also the latest schema version: step v sits at index v - 1, so adding a step to the end raises
// the version by itself, and reordering steps would give existing files the wrong ones.
constexpr int MIGRATION_COUNT = static_cast<int>(sizeof(MIGRATIONS) / sizeof(MIGRATIONS[0]));

}  // namespace

/// One SQLite connection with its prepared statements, reused across calls
/// (keyed by the SQL text's address: every statement is a literal).
struct SqliteStorage::Connection {
    sqlite3* db = nullptr;
    // Owned here. Statement fills an entry on first use and leaves it prepared for the next call
    // with the same literal.
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    ~Connection() {
        // Statements go first: sqlite3_close refuses to close a connection that still has prepared
        // statements, and the handle would stay open.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        if (db) sqlite3_close(db);
    }
    // Runs a text that may hold several statements, as the migration steps do, and throws
    // StorageError at the first that fails. It binds no parameters and returns no rows.
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            // SQLite allocated the message, so it is copied into the string above and released
            // here, before the throw leaves the function.
            sqlite3_free(error);
            // Only the first 40 characters of the SQL are quoted, enough to recognise a statement
            // without putting a whole migration step in the message.
            throw StorageError("SQLite: " + message + " (in " + std::string(sql).substr(0, 40) + ")");
        }
    }
    /// Exec for the statements SQLite may refuse with "busy" without waiting
    /// (switching a fresh file to WAL while another connection does the same):
    /// retried for up to the busy time-out.
    void ExecRetryingBusy(const char* sql) {
        // The same ten seconds that OpenConnection sets as the busy time-out, counted on the
        // steady clock so that a change of the system time can't stretch or cut the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) return;
            // The low byte is the primary result code. An extended code such as
            // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff = 5, which is SQLITE_BUSY. Errors of
            // another kind are not worth a retry.
            if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) break;
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // This is one more attempt, so if the lock has been released by now, the call still ends
        // well.
        Exec(sql);  // reports the error
    }
};

/// A connection that only reads PRAGMA data_version, with the value it read last.
struct SqliteStorage::Watcher {
    std::mutex mutex;
    Connection connection;
    // Empty until the first look, so that look counts as a change whatever number SQLite reports.
    std::optional<std::uint64_t> lastVersion;
};

/// A connection held for one call: the writer (recursive lock) or a reader.
struct SqliteStorage::Lease {
    // One of the two locks is held and the other is empty: Writer fills this one, Reader the next.
    // A method declares its lease before its statements and transactions, so they are destroyed
    // first and still touch the connection under the lock.
    std::unique_lock<std::recursive_mutex> writerLock;
    std::unique_lock<std::mutex> readerLock;
    // Refers to a connection owned by the storage; a lease must not outlive it.
    Connection& connection;
    sqlite3* db;
    Lease(std::unique_lock<std::recursive_mutex> w, std::unique_lock<std::mutex> r, Connection& c)
        : writerLock(std::move(w)), readerLock(std::move(r)), connection(c), db(c.db) {}
};

// Borrows a cached prepared statement for one scope. Two live Statements with the same SQL literal
// on one connection would share a single sqlite3_stmt and disturb each other's bindings and
// position, so a method keeps one per text and calls Reset between uses.
class SqliteStorage::Statement {
public:
    Statement(Lease& lease, const char* sql) : db(lease.db) {
        // A reference to the map's slot, null for a text seen for the first time. The prepare call
        // writes straight into it, which is what puts the statement in the cache.
        auto& cached = lease.connection.statements[sql];
        if (!cached && sqlite3_prepare_v2(db, sql, -1, &cached, nullptr) != SQLITE_OK) {
            // The slot stays null after a failure, so the next use prepares again. That matters
            // when a table is missing now and created by a migration later.
            cached = nullptr;
            throw StorageError(std::string("SQLite prepare failed: ") + sqlite3_errmsg(db));
        }
        stmt = cached;
    }
    // Hands the statement back unfinished or not. Without the reset, a query left in the middle of
    // its rows would keep its read snapshot open on a connection that lives on, and the cleared
    // bindings release the copied text.
    ~Statement() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    // A copy would reset the shared statement while the original is still stepping through it.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by Int and Text count from 0. Returning the
    // statement lets the binds be chained up to Step.
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result
        // of IdList may be bound. The length is passed along, so text with a zero byte inside is
        // kept whole.
        Check(sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    /// True while a row is available.
    bool Step() {
        // A write is carried out by this call too: it returns false once done, which is why most
        // writers ignore the result. Errors such as a broken unique key surface here as
        // StorageError.
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("SQLite step failed: ") + sqlite3_errmsg(db));
    }
    // Needed before a statement is bound again in a loop, because SQLite refuses to bind one that
    // has been stepped and not reset.
    void Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    // SQLite reads a null column as 0 here, and Text turns it into an empty string.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        // The byte count is asked for after the text, so it is the length of the UTF-8 form just
        // fetched. The copy is needed because the pointer stops being valid at the next Step or
        // Reset.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }

private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    // Runs straight after the bind it checks, as sqlite3_errmsg describes the latest call on the
    // connection.
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("SQLite bind failed: ") + sqlite3_errmsg(db));
    }
};

// Rolls back unless Commit was reached, so an exception anywhere in a method undoes all its steps.
// BEGIN IMMEDIATE takes the file's write lock at once: waiting for another process happens here,
// before any work, and not halfway when a read would have to turn into a write.
class SqliteStorage::Transaction {
public:
    explicit Transaction(Lease& lease) : connection(lease.connection) { connection.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // The result is ignored because a destructor must not throw, and SQLite may already have
        // rolled back by itself after a serious error.
        if (!done) sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        connection.Exec("COMMIT");
        // Set only after COMMIT succeeded. If it throws, done stays false and the destructor still
        // ends the transaction, leaving the connection usable for the next writer.
        done = true;
    }

private:
    Connection& connection;
    bool done = false;
};

namespace {

// Opens the file, creating it when absent. NOMUTEX turns off SQLite's own locking of the
// connection, so each one may be used by a single thread at a time, which the locks in Lease and
// Watcher see to.
sqlite3* OpenConnection(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open normally still returns a handle that carries the message, and that handle
        // has to be closed. It is null only when SQLite had no memory for it, and closing null
        // does nothing.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StorageError("cannot open SQLite file " + path.string() + ": " + message);
    }
    // Makes SQLite wait up to 10000 ms for a lock held by another connection before it reports
    // busy.
    sqlite3_busy_timeout(db, 10000);
    return db;
}

}  // namespace

// Opens the writer first, because it creates the file and switches it to WAL before readers and
// watchers join. It creates no tables; that is left to Migrate. If an open throws, the connections
// made so far are closed by their owners.
SqliteStorage::SqliteStorage(const std::filesystem::path& path) : file(path) {
    writer = std::make_unique<Connection>();
    writer->db = OpenConnection(path);
    writer->ExecRetryingBusy("PRAGMA journal_mode=WAL");
    // Syncs the log to disk at each commit, so a transaction reported as committed survives a
    // power loss, at the cost of slower writes.
    writer->Exec("PRAGMA synchronous=FULL");
    // WAL lets readers run beside the one writer: a few reader connections
    // serve the lookups of concurrent requests.
    for (std::size_t i = 0; i < READER_COUNT; ++i) {
        auto reader = std::make_unique<Connection>();
        reader->db = OpenConnection(path);
        reader->ExecRetryingBusy("PRAGMA query_only=ON");
        readers.push_back(std::move(reader));
        // Readers and their locks share an index. The mutexes sit behind pointers because a
        // std::mutex can't be moved when the vector grows.
        readerMutexes.push_back(std::make_unique<std::mutex>());
    }
    for (std::size_t i = 0; i < WATCHER_COUNT; ++i) {
        auto watcher = std::make_unique<Watcher>();
        watcher->connection.db = OpenConnection(path);
        watcher->connection.ExecRetryingBusy("PRAGMA query_only=ON");
        watchers.push_back(std::move(watcher));
    }
    PragmaChangeStamp();  // a read on a WAL database creates its index file
    walWatch = WalIndexWatch::Open(path);
    if (!walWatch) spdlog::info("SQLite {}: no WAL index to watch, changes are asked of SQLite", path.string());
}

// Defined here, where Connection and Watcher are complete types, as the unique_ptr members need
// that to delete them.
SqliteStorage::~SqliteStorage() = default;

// Waits until no other thread writes. The lock is recursive, so a thread already holding a lease
// may take another; a plain write made that way joins the open transaction, while a second
// Transaction fails because SQLite doesn't nest BEGIN.
SqliteStorage::Lease SqliteStorage::Writer() {
    std::unique_lock lock(writerMutex);
    return Lease(std::move(lock), {}, *writer);
}

// Picks a free reader, starting one further along on each call to spread the load. With four
// readers, ticket 6 starts at 6 % 4 = 2 and tries 2, 3, 0, 1.
SqliteStorage::Lease SqliteStorage::Reader() {
    std::size_t start = nextReader.fetch_add(1) % readers.size();
    for (std::size_t k = 0; k < readers.size(); ++k) {
        std::size_t i = (start + k) % readers.size();
        std::unique_lock lock(*readerMutexes[i], std::try_to_lock);
        if (lock.owns_lock()) return Lease({}, std::move(lock), *readers[i]);
    }
    // All readers are busy, so wait for the one this call started at. Since the start moves with
    // each call, waiting threads are spread over the pool and don't queue on a single connection.
    std::unique_lock lock(*readerMutexes[start]);
    return Lease({}, std::move(lock), *readers[start]);
}

int SqliteStorage::LatestSchemaVersion() { return MIGRATION_COUNT; }

// Returns the highest step recorded in the file, or 0 for a file that was never migrated. The
// caller passes its own lease, so MigrateLocked reads the version inside its transaction and
// GetMigrationStatus over a reader.
int SqliteStorage::VersionLocked(Lease& c) {
    // Asked first because preparing a query on a table that doesn't exist fails. A count gives one
    // row in any case, so the result of Step needs no check.
    Statement exists(c, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='schema_migrations'");
    exists.Step();
    if (exists.Int(0) == 0) return 0;
    Statement version(c, "SELECT coalesce(max(version), 0) FROM schema_migrations");
    version.Step();
    return static_cast<int>(version.Int(0));
}

// Applies the steps above the file's version up to target and records each, in a single
// transaction. If one fails, tables, data and version rows all return to the state before the
// call. A target at or below the current version runs no step; there is no way down.
void SqliteStorage::MigrateLocked(Lease& c, int target) {
    // BEGIN IMMEDIATE takes the write lock first: a second server starting on
    // the same file waits here, then finds the work done.
    Transaction tx(c);
    c.connection.Exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER NOT NULL)");
    // Read after the lock is taken, so steps another process has just applied are counted and not
    // run twice.
    int current = VersionLocked(c);
    // A file written by a newer server may have a schema these queries don't fit, so it is refused
    // before anything is changed.
    if (current > MIGRATION_COUNT)
        throw StorageError("the database has schema version " + std::to_string(current) +
                           ", newer than this server's " + std::to_string(MIGRATION_COUNT));
    // From version 9 to target 11 this runs MIGRATIONS[9] and MIGRATIONS[10] and records them as
    // versions 10 and 11.
    for (int version = current + 1; version <= target; ++version) {
        c.connection.Exec(MIGRATIONS[version - 1]);
        Statement mark(c, "INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)");
        mark.Bind(1, version).Bind(2, NowUnixSeconds()).Step();
    }
    tx.Commit();
}

void SqliteStorage::Migrate() {
    auto c = Writer();
    MigrateLocked(c, MIGRATION_COUNT);
}

// The version picks entries of MIGRATIONS, so it may be at most LatestSchemaVersion().
void SqliteStorage::MigrateTo(int version) {
    auto c = Writer();
    MigrateLocked(c, version);
}

// Only reads, so it can be asked of a file that has not been migrated yet: current is then 0 and
// the applied list empty.
MigrationStatus SqliteStorage::GetMigrationStatus() {
    auto c = Reader();
    MigrationStatus status;
    status.latestVersion = MIGRATION_COUNT;
    status.currentVersion = VersionLocked(c);
    // At version 0 the table schema_migrations may not exist, and preparing the query would throw.
    if (status.currentVersion > 0) {
        Statement rows(c, "SELECT version, applied_at FROM schema_migrations ORDER BY version");
        while (rows.Step()) status.applied.emplace_back(static_cast<int>(rows.Int(0)), rows.Int(1));
    }
    return status;
}

// Returns a number that callers compare with one they got earlier: equal means no commit in
// between, different means there may have been one. The usual path compares the header of the WAL
// index with the last one seen and runs no SQL; otherwise a watcher connection is asked.
std::optional<std::uint64_t> SqliteStorage::ChangeStamp() {
    if (walWatch && walWatch->Usable()) {
        WalIndexWatch::Header header;
        bool steady = walWatch->Read(header);
        // Guards lastWalHeader, and keeps comparing it and moving the counter one step for
        // concurrent callers.
        std::lock_guard lock(walMutex);
        if (steady && lastWalHeader == header) return changes.load();
        // A commit since the last look, or one being written now: the next
        // steady read counts once more, so nothing is ever taken as unchanged.
        if (steady) {
            lastWalHeader = header;
        } else {
            // Forgetting the header makes the next steady read differ from it whatever it holds,
            // which gives the extra count described above.
            lastWalHeader.reset();
        }
        // fetch_add returns the value before the addition, so with changes at 7 this stores 8 and
        // returns 8.
        return changes.fetch_add(1) + 1;
    }
    return PragmaChangeStamp();
}

// Asks SQLite itself. data_version moves when another connection commits, and its values can only
// be compared on the same connection, so each watcher remembers its own. Watchers don't write,
// which makes the commits of this storage's writer visible to them as well.
std::optional<std::uint64_t> SqliteStorage::PragmaChangeStamp() {
    static constexpr const char* SQL = "PRAGMA data_version";
    std::size_t start = nextWatcher.fetch_add(1) % watchers.size();
    std::unique_lock<std::mutex> lock;
    Watcher* watcher = nullptr;
    // Chooses a watcher the way Reader chooses a connection: the first free one from a moving
    // start, or else a wait for the one at the start.
    for (std::size_t k = 0; k < watchers.size() && !watcher; ++k) {
        auto& candidate = *watchers[(start + k) % watchers.size()];
        lock = std::unique_lock(candidate.mutex, std::try_to_lock);
        if (lock.owns_lock()) watcher = &candidate;
    }
    if (!watcher) {
        watcher = watchers[start].get();
        lock = std::unique_lock(watcher->mutex);
    }
    auto& connection = watcher->connection;
    // Uses the connection's cache without a Statement, since a watcher has no Lease. SQL is
    // static, so its address is the same key in each call.
    auto& stmt = connection.statements[SQL];
    if (!stmt && sqlite3_prepare_v2(connection.db, SQL, -1, &stmt, nullptr) != SQLITE_OK)
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(connection.db));
    int rc = sqlite3_step(stmt);
    std::uint64_t version = rc == SQLITE_ROW ? static_cast<std::uint64_t>(sqlite3_column_int64(stmt, 0)) : 0;
    // Reset before the result is judged, so the statement can be used again even when this call
    // ends in a throw.
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW) throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(connection.db));
    // A commit before this look was seen by this watcher now or at one of
    // its earlier looks, each of which advanced `changes` (in order, under
    // this watcher's lock): the value returned covers every such commit.
    if (watcher->lastVersion != version) {
        watcher->lastVersion = version;
        // Each watcher notices the same commit for itself. With changes at 5, one commit seen by
        // two watchers takes it to 6 and then 7, so a stamp can move without a new commit, which
        // costs the caller no more than a needless refresh.
        return changes.fetch_add(1) + 1;
    }
    return changes.load();
}

// Runs a trivial query on a reader and turns a StorageError into false, so callers get an answer
// and not an exception. It says nothing about the writer.
bool SqliteStorage::Ping() {
    auto c = Reader();
    try {
        Statement ping(c, "SELECT 1");
        return ping.Step();
    } catch (const StorageError&) {
        return false;
    }
}

// Returns the game's row, creating it at first sight. The insert does nothing when the package id
// exists, so repeated calls give the same id and keep the first created_at.
Game SqliteStorage::EnsureGame(const std::string& packageId) {
    auto c = Writer();
    Statement insert(c, "INSERT OR IGNORE INTO games (package_id, created_at) VALUES (?, ?)");
    insert.Bind(1, packageId).Bind(2, NowUnixSeconds()).Step();
    // The id is read back because an ignored insert doesn't set the last inserted row id.
    Statement find(c, "SELECT id FROM games WHERE package_id = ?");
    find.Bind(1, packageId);
    if (!find.Step()) throw StorageError("game vanished after insert");
    return Game{find.Int(0), packageId};
}

std::optional<Game> SqliteStorage::FindGame(const std::string& packageId) {
    auto c = Reader();
    Statement find(c, "SELECT id FROM games WHERE package_id = ?");
    find.Bind(1, packageId);
    if (!find.Step()) return std::nullopt;
    return Game{find.Int(0), packageId};
}

std::vector<Game> SqliteStorage::ListGames() {
    auto c = Reader();
    std::vector<Game> games;
    Statement rows(c, "SELECT id, package_id FROM games ORDER BY id");
    while (rows.Step()) games.push_back(Game{rows.Int(0), rows.Text(1)});
    return games;
}

// Creates the board unless it exists; an existing one keeps its period and anchor, and the board
// returned is the stored one, which may differ from the argument. SetBoard is the call that
// overwrites.
Board SqliteStorage::EnsureBoard(const Board& board) {
    auto c = Writer();
    Statement insert(
        c, "INSERT OR IGNORE INTO boards (game_id, number, period_seconds, period_anchor) VALUES (?, ?, ?, ?)");
    insert.Bind(1, board.gameId).Bind(2, board.number).Bind(3, board.periodSeconds).Bind(4, board.periodAnchor).Step();
    // FindBoard reads over another connection and sees the insert only because it was committed by
    // itself when it finished. A Transaction around both would hide the new row from the reader
    // and end in the throw below.
    auto found = FindBoard(board.gameId, board.number);
    if (!found) throw StorageError("board vanished after insert");
    return *found;
}

// Creates the board or replaces its period and anchor. Scores already stored under the board are
// not touched.
void SqliteStorage::SetBoard(const Board& board) {
    auto c = Writer();
    Statement upsert(c,
                     "INSERT INTO boards (game_id, number, period_seconds, period_anchor) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT (game_id, number) DO UPDATE SET period_seconds = excluded.period_seconds, "
                     "period_anchor = excluded.period_anchor");
    upsert.Bind(1, board.gameId).Bind(2, board.number).Bind(3, board.periodSeconds).Bind(4, board.periodAnchor).Step();
}

std::optional<Board> SqliteStorage::FindBoard(GameId game, std::int32_t number) {
    auto c = Reader();
    Statement find(c, "SELECT period_seconds, period_anchor FROM boards WHERE game_id = ? AND number = ?");
    find.Bind(1, game).Bind(2, number);
    if (!find.Step()) return std::nullopt;
    return Board{game, number, find.Int(0), find.Int(1)};
}

std::vector<Board> SqliteStorage::ListBoards(GameId game) {
    auto c = Reader();
    std::vector<Board> boards;
    Statement rows(c, "SELECT number, period_seconds, period_anchor FROM boards WHERE game_id = ? ORDER BY number");
    rows.Bind(1, game);
    while (rows.Step()) boards.push_back(Board{game, static_cast<std::int32_t>(rows.Int(0)), rows.Int(1), rows.Int(2)});
    return boards;
}

// Stores the player and the first secret together, so there is no player without a way to log in
// if the second insert fails, for example on a secret hash that is already taken.
Player SqliteStorage::CreatePlayer(GameId game, const NewPlayer& player) {
    auto c = Writer();
    Transaction tx(c);
    Statement insert(c,
                     "INSERT INTO players (game_id, name, advertising_id, device_id, device_json, created_at) "
                     "VALUES (?, ?, ?, ?, ?, ?)");
    insert.Bind(1, game).Bind(2, player.name).Bind(3, player.advertisingId).Bind(4, player.deviceId);
    insert.Bind(5, player.deviceJson).Bind(6, player.createdAt).Step();
    // Taken before the next insert on this connection, which would replace the value with the row
    // id of the secret.
    PlayerId id = sqlite3_last_insert_rowid(c.db);
    Statement secret(c, "INSERT INTO player_secrets (secret_hash, game_id, player_id) VALUES (?, ?, ?)");
    secret.Bind(1, player.secretHash).Bind(2, game).Bind(3, id).Step();
    tx.Commit();
    // The two empty fields are avatar and country, matching the column defaults the new row
    // received.
    return Player{id, game, player.name, player.deviceId, "", ""};
}

std::optional<Player> SqliteStorage::GetPlayer(GameId game, PlayerId id) {
    auto players = GetPlayers(game, {id});
    auto it = players.find(id);
    if (it == players.end()) return std::nullopt;
    return it->second;
}

// Returns the players found, keyed by id. Ids that don't exist in this game are left out, and an
// id given twice appears once.
std::map<PlayerId, Player> SqliteStorage::GetPlayers(GameId game, const std::vector<PlayerId>& ids) {
    auto c = Reader();
    std::map<PlayerId, Player> players;
    if (ids.empty()) return players;
    // One statement for the whole list: the ids travel as one JSON array parameter.
    Statement rows(c,
                   "SELECT id, name, device_id, avatar_url, country_code FROM players WHERE game_id = ? AND id IN "
                   "(SELECT value FROM json_each(?))");
    rows.Bind(1, game).Bind(2, IdList(ids));
    while (rows.Step()) {
        PlayerId id = rows.Int(0);
        players[id] = Player{id, game, rows.Text(1), rows.Text(2), rows.Text(3), rows.Text(4)};
    }
    return players;
}

// False means the game has no such player. SQLite counts matched rows, so writing the name a
// player already has still returns true.
bool SqliteStorage::RenamePlayer(GameId game, PlayerId id, const std::string& name) {
    auto c = Writer();
    Statement update(c, "UPDATE players SET name = ? WHERE game_id = ? AND id = ?");
    update.Bind(1, name).Bind(2, game).Bind(3, id).Step();
    return sqlite3_changes(c.db) > 0;
}

// When the value really differs, the trigger players_country_changed also raises the game's
// counter that CountryVersion returns; setting the same country again leaves it alone.
bool SqliteStorage::SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) {
    auto c = Writer();
    Statement update(c, "UPDATE players SET country_code = ? WHERE game_id = ? AND id = ?");
    update.Bind(1, countryCode).Bind(2, game).Bind(3, id).Step();
    // Counts the row of players only, as sqlite3_changes leaves out what triggers changed. It is
    // read while the writer is held, so no other thread's statement can replace the count.
    return sqlite3_changes(c.db) > 0;
}

std::int64_t SqliteStorage::CountryVersion(GameId game) {
    auto c = Reader();
    Statement row(c, "SELECT version FROM country_versions WHERE game_id = ?");
    row.Bind(1, game);
    // The trigger creates the counter's row at the first change and raises it to 1, so a missing
    // row means no country has changed yet.
    return row.Step() ? row.Int(0) : 0;
}

void SqliteStorage::SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) {
    auto c = Writer();
    Statement update(c, "UPDATE players SET avatar_url = ? WHERE game_id = ? AND id = ?");
    update.Bind(1, avatarUrl).Bind(2, game).Bind(3, id).Step();
}

// The hash alone is the table's key; the game is checked as well so that a secret from one game
// finds no player in another.
std::optional<PlayerId> SqliteStorage::FindPlayerBySecret(GameId game, const std::string& secretHash) {
    auto c = Reader();
    Statement find(c, "SELECT player_id FROM player_secrets WHERE secret_hash = ? AND game_id = ?");
    find.Bind(1, secretHash).Bind(2, game);
    if (!find.Step()) return std::nullopt;
    return find.Int(0);
}

// Adds a further secret beside those the player has. A hash already in the table breaks its
// primary key and throws StorageError.
void SqliteStorage::AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) {
    auto c = Writer();
    Statement insert(c, "INSERT INTO player_secrets (secret_hash, game_id, player_id) VALUES (?, ?, ?)");
    insert.Bind(1, secretHash).Bind(2, game).Bind(3, id).Step();
}

// Removes the player and all rows that hang on them in one transaction, and tells whether the
// player existed. The other deletes run even when the player's own row is gone, so leftovers are
// cleared too. Unlike ErasePlayer it leaves no deletion record.
bool SqliteStorage::DeletePlayer(GameId game, PlayerId id) {
    auto c = Writer();
    Transaction tx(c);
    bool existed = false;
    for (const char* sql : PLAYER_ROWS) {
        Statement remove(c, sql);
        remove.Bind(1, game).Bind(2, id).Step();
        // Compares pointers, which works because the loop variable is the array's own element. The
        // count must be read before the next delete replaces it, so the players row has to stay
        // first in PLAYER_ROWS.
        if (sql == PLAYER_ROWS[0]) existed = sqlite3_changes(c.db) > 0;
    }
    Statement links(c, PLAYER_LINKS);
    links.Bind(1, game).Bind(2, id).Bind(3, id).Step();
    tx.Commit();
    return existed;
}

// A friendship is stored as two rows, one for each direction, so GetFriends needs to look at
// player_id only. Links that exist already are ignored, and the transaction keeps the pair
// complete.
void SqliteStorage::AddFriendLink(GameId game, PlayerId a, PlayerId b) {
    auto c = Writer();
    Transaction tx(c);
    Statement insert(c, "INSERT OR IGNORE INTO friends (game_id, player_id, friend_id) VALUES (?, ?, ?)");
    insert.Bind(1, game).Bind(2, a).Bind(3, b).Step();
    insert.Reset();
    insert.Bind(1, game).Bind(2, b).Bind(3, a).Step();
    tx.Commit();
}

std::vector<PlayerId> SqliteStorage::GetFriends(GameId game, PlayerId id) {
    auto c = Reader();
    std::vector<PlayerId> friends;
    Statement rows(c, "SELECT friend_id FROM friends WHERE game_id = ? AND player_id = ? ORDER BY friend_id");
    rows.Bind(1, game).Bind(2, id);
    while (rows.Step()) friends.push_back(rows.Int(0));
    return friends;
}

std::vector<PlayerId> SqliteStorage::GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) {
    auto c = Reader();
    std::vector<PlayerId> friends;
    Statement rows(c, "SELECT friend_id FROM friends WHERE game_id = ? AND player_id = ? ORDER BY friend_id LIMIT ?");
    // SQLite takes a negative LIMIT as no limit, so a size_t too large for a signed 64-bit value
    // is cut to INT64_MAX before the cast. A max of 0 gives no friends.
    rows.Bind(1, game).Bind(2, id).Bind(3, static_cast<std::int64_t>(std::min<std::size_t>(max, INT64_MAX)));
    while (rows.Step()) friends.push_back(rows.Int(0));
    return friends;
}

// Looks up the stored entry for each list, decides whether the write replaces it, and collects the
// entry that stands afterwards. One failure undoes the writes to all lists. Example: with 500
// stored at time 1000, KeepBest 500 changes nothing, KeepBest 600 at 1200 stores 600 reached at
// 1200.
std::vector<ScoreEntry> SqliteStorage::WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) {
    auto c = Writer();
    Transaction tx(c);
    std::vector<ScoreEntry> results;
    Statement find(c,
                   "SELECT score, metadata, reached_at FROM scores WHERE game_id = ? AND board = ? AND bucket = ? "
                   "AND class_key = ? AND player_id = ?");
    Statement upsert(
        c,
        "INSERT INTO scores (game_id, board, bucket, class_key, player_id, score, metadata, reached_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (game_id, board, bucket, class_key, player_id) DO "
        "UPDATE SET score = excluded.score, metadata = excluded.metadata, reached_at = excluded.reached_at");
    for (const auto& list : lists) {
        find.Reset();
        find.Bind(1, list.gameId).Bind(2, list.board).Bind(3, list.bucket).Bind(4, ClassKey(list.clazz));
        find.Bind(5, write.playerId);
        // Starts as the entry of a player new to the list. If a row is found, parts of it are put
        // back below.
        ScoreEntry entry{write.playerId, list.clazz, write.score, write.metadata.value_or(""), write.now};
        if (find.Step()) {
            ScoreEntry stored{write.playerId, list.clazz, find.Int(0), find.Text(1), find.Int(2)};
            // Set replaces whatever is stored, even with a lower score; otherwise only a strictly
            // higher one does.
            bool replace = write.mode == ScoreWriteMode::Set ? true : write.score > stored.score;
            if (!replace) {
                results.push_back(stored);
                continue;
            }
            // No metadata in the write means keep what is stored, while metadata given as empty
            // text replaces it.
            if (!write.metadata) entry.metadata = stored.metadata;
            // Setting the same score again keeps the moment it was first reached.
            if (write.score == stored.score) entry.reachedAt = stored.reachedAt;
        }
        // The upsert is skipped for lists that keep their entry, so it is reset here, right before
        // it is bound, and not at the top of the loop.
        upsert.Reset();
        upsert.Bind(1, list.gameId).Bind(2, list.board).Bind(3, list.bucket).Bind(4, ClassKey(list.clazz));
        upsert.Bind(5, write.playerId).Bind(6, entry.score).Bind(7, entry.metadata).Bind(8, entry.reachedAt).Step();
        results.push_back(entry);
    }
    tx.Commit();
    return results;
}

// The rows come in no promised order, so callers match them by player id and not by position in
// the argument.
std::vector<ScoreEntry> SqliteStorage::GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) {
    auto c = Reader();
    std::vector<ScoreEntry> entries;
    if (players.empty()) return entries;
    Statement rows(c,
                   "SELECT player_id, score, metadata, reached_at FROM scores WHERE game_id = ? AND board = ? AND "
                   "bucket = ? AND class_key = ? AND player_id IN (SELECT value FROM json_each(?))");
    rows.Bind(1, list.gameId).Bind(2, list.board).Bind(3, list.bucket).Bind(4, ClassKey(list.clazz));
    rows.Bind(5, IdList(players));
    while (rows.Step()) entries.push_back(ScoreEntry{rows.Int(0), list.clazz, rows.Int(1), rows.Text(2), rows.Int(3)});
    return entries;
}

// The join drops scores whose player row is gone, which GetScores would still return. Both parts
// of a result come from one statement, so they belong to the same state of the database.
std::vector<ScoreWithPlayer> SqliteStorage::GetScoresWithPlayers(const ScoreListKey& list,
                                                                 const std::vector<PlayerId>& players) {
    auto c = Reader();
    std::vector<ScoreWithPlayer> rows;
    if (players.empty()) return rows;
    Statement find(
        c,
        "SELECT s.player_id, s.score, s.metadata, s.reached_at, p.name, p.device_id, p.avatar_url, "
        "p.country_code FROM scores s JOIN players p ON p.id = s.player_id WHERE s.game_id = ? AND "
        "s.board = ? AND s.bucket = ? AND s.class_key = ? AND s.player_id IN (SELECT value FROM json_each(?))");
    find.Bind(1, list.gameId).Bind(2, list.board).Bind(3, list.bucket).Bind(4, ClassKey(list.clazz));
    find.Bind(5, IdList(players));
    while (find.Step()) {
        PlayerId id = find.Int(0);
        rows.push_back(
            ScoreWithPlayer{ScoreEntry{id, list.clazz, find.Int(1), find.Text(2), find.Int(3)},
                            Player{id, list.gameId, find.Text(4), find.Text(5), find.Text(6), find.Text(7)}});
    }
    return rows;
}

std::vector<ScoreEntry> SqliteStorage::GetCountryScores(const ScoreListKey& list, const std::string& countryCode) {
    auto c = Reader();
    std::vector<ScoreEntry> entries;
    Statement rows(c,
                   "SELECT s.player_id, s.score, s.metadata, s.reached_at FROM scores s JOIN players p ON p.id = "
                   "s.player_id WHERE s.game_id = ? AND s.board = ? AND s.bucket = ? AND s.class_key = ? AND "
                   "p.country_code = ?");
    rows.Bind(1, list.gameId)
        .Bind(2, list.board)
        .Bind(3, list.bucket)
        .Bind(4, ClassKey(list.clazz))
        .Bind(5, countryCode);
    while (rows.Step()) entries.push_back(ScoreEntry{rows.Int(0), list.clazz, rows.Int(1), rows.Text(2), rows.Int(3)});
    return entries;
}

// The reader stays taken until the last visit returns, and the walk sees the list as it was at its
// first row, without scores written meanwhile. An exception from visit ends the walk and frees the
// reader.
void SqliteStorage::ForEachScore(const ScoreListKey& list, const std::function<void(const ScoreEntry&)>& visit) {
    auto c = Reader();
    Statement rows(c,
                   "SELECT player_id, score, metadata, reached_at FROM scores WHERE game_id = ? AND board = ? AND "
                   "bucket = ? AND class_key = ?");
    rows.Bind(1, list.gameId).Bind(2, list.board).Bind(3, list.bucket).Bind(4, ClassKey(list.clazz));
    while (rows.Step()) visit(ScoreEntry{rows.Int(0), list.clazz, rows.Int(1), rows.Text(2), rows.Int(3)});
}

// A list exists here only through its entries, so one without scores is not returned. The class
// key is turned back into an optional class.
std::vector<ScoreListKey> SqliteStorage::ListScoreLists() {
    auto c = Reader();
    std::vector<ScoreListKey> lists;
    Statement rows(c, "SELECT DISTINCT game_id, board, bucket, class_key FROM scores");
    while (rows.Step())
        lists.push_back(
            ScoreListKey{rows.Int(0), static_cast<std::int32_t>(rows.Int(1)), rows.Text(2), ClassFromKey(rows.Int(3))});
    return lists;
}

std::optional<PlayerId> SqliteStorage::FindBinding(GameId game, const std::string& provider,
                                                   const std::string& accountId) {
    auto c = Reader();
    Statement find(c, "SELECT player_id FROM bindings WHERE game_id = ? AND provider = ? AND account_id = ?");
    find.Bind(1, game).Bind(2, provider).Bind(3, accountId);
    if (!find.Step()) return std::nullopt;
    return find.Int(0);
}

// Ties an account to a player and remembers the log-in token. An account already bound moves to
// the given player. Binding, token and trimming share one transaction.
void SqliteStorage::Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
                         const std::string& loginTokenHash) {
    auto c = Writer();
    Statement upsert(c,
                     "INSERT INTO bindings (game_id, provider, account_id, player_id, login_token_hash) VALUES (?, ?, "
                     "?, ?, ?) ON CONFLICT (game_id, provider, account_id) DO UPDATE SET player_id = "
                     "excluded.player_id, login_token_hash = excluded.login_token_hash");
    Transaction tx(c);
    upsert.Bind(1, game).Bind(2, provider).Bind(3, accountId).Bind(4, id).Bind(5, loginTokenHash).Step();
    // A token the player already has keeps its old row and id, and with it its place in the order
    // used for trimming.
    Statement token(c, "INSERT OR IGNORE INTO login_tokens (game_id, player_id, token_hash) VALUES (?, ?, ?)");
    token.Bind(1, game).Bind(2, id).Bind(3, loginTokenHash).Step();
    // The newest few devices keep theirs; a player is not a store of every log-in ever made.
    Statement trim(c,
                   "DELETE FROM login_tokens WHERE game_id = ? AND player_id = ? AND id NOT IN (SELECT id FROM "
                   "login_tokens WHERE game_id = ? AND player_id = ? ORDER BY id DESC LIMIT 20)");
    // Plain question marks are numbered one by one, so the game and player of the inner query are
    // bound again. With 21 tokens, the 20 highest ids stay and the lowest is deleted.
    trim.Bind(1, game).Bind(2, id).Bind(3, game).Bind(4, id).Step();
    tx.Commit();
}

bool SqliteStorage::CheckLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) {
    auto c = Reader();
    Statement find(c, "SELECT 1 FROM login_tokens WHERE game_id = ? AND player_id = ? AND token_hash = ?");
    find.Bind(1, game).Bind(2, id).Bind(3, loginTokenHash);
    // An empty hash is turned down before the table is asked.
    return !loginTokenHash.empty() && find.Step();
}

// Removes this one token, so the player's other devices stay logged in. A token that isn't there
// is no error.
void SqliteStorage::ClearLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) {
    auto c = Writer();
    Statement remove(c, "DELETE FROM login_tokens WHERE game_id = ? AND player_id = ? AND token_hash = ?");
    remove.Bind(1, game).Bind(2, id).Bind(3, loginTokenHash).Step();
}

// Stores a batch in one transaction and returns a flag for each record in the same order, true
// when it was new. A record is a duplicate when game, player and content hash match, also within
// the batch: A, A, B gives true, false, true.
std::vector<bool> SqliteStorage::StoreEvents(const std::vector<EventRecord>& records) {
    auto c = Writer();
    Transaction tx(c);
    Statement insert(c,
                     "INSERT OR IGNORE INTO event_records (game_id, player_id, channel, content_hash, body, valid, "
                     "received_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    std::vector<bool> added;
    added.reserve(records.size());
    for (const auto& record : records) {
        insert.Reset();
        insert.Bind(1, record.gameId).Bind(2, record.playerId).Bind(3, record.channel).Bind(4, record.contentHash);
        insert.Bind(5, record.body).Bind(6, record.valid ? 1 : 0).Bind(7, record.receivedAt).Step();
        // An ignored insert counts 0 changes, and rows changed by the roll-up triggers are not
        // included, so this is about the record alone.
        added.push_back(sqlite3_changes(c.db) > 0);
    }
    tx.Commit();
    return added;
}

std::int64_t SqliteStorage::CountEvents(std::optional<GameId> game, const std::string& channel, bool validOnly) {
    auto c = Reader();
    Statement count(c,
                    "SELECT count(*) FROM event_records WHERE (?1 < 0 OR game_id = ?1) AND (?2 = '' OR channel = ?2) "
                    "AND (?3 = 0 OR valid = 1)");
    // A missing game becomes -1, which switches the game filter off, and an empty channel does the
    // same for the channel. The numbered parameters let each value appear twice in the SQL and be
    // bound once.
    count.Bind(1, game.value_or(-1)).Bind(2, channel).Bind(3, validOnly ? 1 : 0);
    count.Step();
    return count.Int(0);
}

// Uses the same filters as CountEvents and visits in the order the records were stored. The reader
// is held until the walk ends, so a slow visit keeps one connection out of the pool.
void SqliteStorage::ForEachEvent(std::optional<GameId> game, const std::string& channel,
                                 const std::function<void(const EventRecord&)>& visit) {
    auto c = Reader();
    Statement rows(c,
                   "SELECT game_id, player_id, channel, content_hash, body, valid, received_at FROM event_records "
                   "WHERE (?1 < 0 OR game_id = ?1) AND (?2 = '' OR channel = ?2) ORDER BY id");
    rows.Bind(1, game.value_or(-1)).Bind(2, channel);
    while (rows.Step())
        visit(EventRecord{rows.Int(0), rows.Int(1), rows.Text(2), rows.Text(3), rows.Text(4), rows.Int(5) != 0,
                          rows.Int(6)});
}

std::optional<std::string> SqliteStorage::GetMeta(const std::string& key) {
    auto c = Reader();
    Statement row(c, "SELECT value FROM server_meta WHERE key = ?");
    row.Bind(1, key);
    if (!row.Step()) return std::nullopt;
    return row.Text(0);
}

// Writes a value and returns the one that stands afterwards. With replace false the first value
// wins: if "a" is stored, setting "b" returns "a", so callers agree on one value whoever came
// first.
std::string SqliteStorage::SetMeta(const std::string& key, const std::string& value, bool replace) {
    {
        auto c = Writer();
        Statement put(c, replace ? "INSERT INTO server_meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET "
                                   "value = excluded.value"
                                 : "INSERT INTO server_meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO NOTHING");
        put.Bind(1, key).Bind(2, value).Step();
    }
    // Read after the block above has given the writer back, so other writes needn't wait for this
    // lookup. The fallback covers a row that disappeared in between.
    return GetMeta(key).value_or(value);
}

std::map<std::string, std::string> SqliteStorage::GetRemoteConfig(GameId game) {
    auto c = Reader();
    std::map<std::string, std::string> values;
    Statement rows(c, "SELECT key, value FROM remote_config WHERE game_id = ?");
    rows.Bind(1, game);
    while (rows.Step()) values[rows.Text(0)] = rows.Text(1);
    return values;
}

void SqliteStorage::SetRemoteConfig(GameId game, const std::string& key, const std::string& value) {
    auto c = Writer();
    Statement upsert(c,
                     "INSERT INTO remote_config (game_id, key, value) VALUES (?, ?, ?) ON CONFLICT (game_id, key) DO "
                     "UPDATE SET value = excluded.value");
    upsert.Bind(1, game).Bind(2, key).Bind(3, value).Step();
}

// Returns false when the key wasn't set, so the caller can tell a removal from a call without
// effect.
bool SqliteStorage::DeleteRemoteConfig(GameId game, const std::string& key) {
    auto c = Writer();
    Statement remove(c, "DELETE FROM remote_config WHERE game_id = ? AND key = ?");
    remove.Bind(1, game).Bind(2, key).Step();
    return sqlite3_changes(c.db) > 0;
}

std::optional<PlayerProfile> SqliteStorage::GetPlayerProfile(GameId game, PlayerId id) {
    auto c = Reader();
    Statement row(c,
                  "SELECT name, device_id, avatar_url, country_code, advertising_id, device_json, created_at FROM "
                  "players WHERE game_id = ? AND id = ?");
    row.Bind(1, game).Bind(2, id);
    if (!row.Step()) return std::nullopt;
    return PlayerProfile{Player{id, game, row.Text(0), row.Text(1), row.Text(2), row.Text(3)}, row.Text(4), row.Text(5),
                         row.Int(6)};
}

std::vector<PlayerBinding> SqliteStorage::GetPlayerBindings(GameId game, PlayerId id) {
    auto c = Reader();
    Statement rows(c,
                   "SELECT provider, account_id FROM bindings WHERE game_id = ? AND player_id = ? ORDER BY provider, "
                   "account_id");
    rows.Bind(1, game).Bind(2, id);
    std::vector<PlayerBinding> bindings;
    while (rows.Step()) bindings.push_back({rows.Text(0), rows.Text(1)});
    return bindings;
}

// Every score of the player over all boards, buckets and classes. NO_CLASS is lower than any real
// class, so within a bucket the entry without a class comes first.
std::vector<PlayerScore> SqliteStorage::GetPlayerScores(GameId game, PlayerId id) {
    auto c = Reader();
    Statement rows(c,
                   "SELECT board, bucket, class_key, score, metadata, reached_at FROM scores WHERE game_id = ? AND "
                   "player_id = ? ORDER BY board, bucket, class_key");
    rows.Bind(1, game).Bind(2, id);
    std::vector<PlayerScore> scores;
    while (rows.Step()) {
        ScoreEntry entry{id, ClassFromKey(rows.Int(2)), rows.Int(3), rows.Text(4), rows.Int(5)};
        scores.push_back({static_cast<std::int32_t>(rows.Int(0)), rows.Text(1), std::move(entry)});
    }
    return scores;
}

// Visits one page of a player's records and returns the cursor for the next. With records 3, 8 and
// 12 and limit 2, a start at 0 returns 8, then 8 returns 12, and 12 returns 12 again, which means
// the end. Continuing by id, not by offset, keeps pages right when records are deleted between
// calls.
std::int64_t SqliteStorage::ForPlayerEvents(GameId game, PlayerId id, std::int64_t afterId, std::size_t limit,
                                            const std::function<void(const EventRecord&)>& visit) {
    auto c = Reader();
    Statement rows(c,
                   "SELECT id, channel, content_hash, body, valid, received_at FROM event_records WHERE game_id = ? "
                   "AND player_id = ? AND id > ? ORDER BY id LIMIT ?");
    rows.Bind(1, game).Bind(2, id).Bind(3, afterId).Bind(4, static_cast<std::int64_t>(limit));
    std::int64_t last = afterId;
    while (rows.Step()) {
        last = rows.Int(0);
        visit(EventRecord{game, id, rows.Text(1), rows.Text(2), rows.Text(3), rows.Int(4) != 0, rows.Int(5)});
    }
    return last;
}

// Does the work of DeletePlayer but counts the rows removed over all tables and can record the
// deletion. The record is written in the same transaction, so it exists exactly when the erasure
// took effect. Without recordAt no row is added to deletions.
std::size_t SqliteStorage::ErasePlayer(GameId game, PlayerId id, std::optional<std::int64_t> recordAt) {
    auto c = Writer();
    Transaction tx(c);
    std::size_t removed = 0;
    for (const char* sql : PLAYER_ROWS) {
        Statement remove(c, sql);
        remove.Bind(1, game).Bind(2, id).Step();
        // Added up after each statement, because sqlite3_changes knows the latest one only.
        // Roll-up rows changed by triggers are not part of the sum.
        removed += static_cast<std::size_t>(sqlite3_changes(c.db));
    }
    Statement links(c, PLAYER_LINKS);
    links.Bind(1, game).Bind(2, id).Bind(3, id).Step();
    removed += static_cast<std::size_t>(sqlite3_changes(c.db));
    if (recordAt) {
        Statement record(c, "INSERT INTO deletions (game_id, player_id, deleted_at) VALUES (?, ?, ?)");
        record.Bind(1, game).Bind(2, id).Bind(3, *recordAt).Step();
    }
    tx.Commit();
    return removed;
}

std::vector<DeletionRecord> SqliteStorage::ListDeletions() {
    auto c = Reader();
    // A player recorded more than once is returned once, with the earliest time; ORDER BY 3 sorts
    // by that time.
    Statement rows(c,
                   "SELECT game_id, player_id, MIN(deleted_at) FROM deletions GROUP BY game_id, player_id ORDER BY 3");
    std::vector<DeletionRecord> deletions;
    while (rows.Step()) deletions.push_back({rows.Int(0), rows.Int(1), rows.Int(2)});
    return deletions;
}

// Deletes at most limit records received before cutoff, oldest first; a record received exactly at
// cutoff stays. Working in batches keeps each hold of the writer short: with 2500 old records and
// a limit of 1000, calls return 1000, 1000 and 500, and a result below the limit means none are
// left.
std::optional<std::size_t> SqliteStorage::PurgeEventsBefore(std::int64_t cutoff, std::size_t limit) {
    // One process writes an SQLite file at a time: the writer lock is the only lock needed.
    auto c = Writer();
    Transaction tx(c);
    // The limit sits in a subquery because SQLite accepts LIMIT on a DELETE only when built with
    // that option.
    Statement purge(c,
                    "DELETE FROM event_records WHERE id IN (SELECT id FROM event_records WHERE received_at < ? ORDER "
                    "BY received_at LIMIT ?)");
    purge.Bind(1, cutoff).Bind(2, static_cast<std::int64_t>(limit)).Step();
    const auto removed = static_cast<std::size_t>(sqlite3_changes(c.db));
    tx.Commit();
    return removed;
}

}  // namespace GameServer

namespace GameServer {

namespace {

/// Plain statements on one connection, prepared afresh each time (their
/// texts are not literals whose address could key the cache).
class SqliteRunner final : public SqlRunner {
public:
    // Borrows the connection and takes no lock, so it must be used only while the lease it came
    // from is held.
    explicit SqliteRunner(sqlite3* connection) : db(connection) {}

    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override {
        SqlRows result;
        Run(sql, params, &result);
        return result;
    }
    std::int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        Run(sql, params, nullptr);
        return sqlite3_changes64(db);
    }

private:
    sqlite3* db;

    // Always throws, and the code after each call relies on that. The SQL is cut to 60 characters
    // for the message.
    void Fail(const char* what, const std::string& sql) const {
        throw StorageError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(db) + " (in " +
                           sql.substr(0, 60) + ")");
    }

    // Prepares, binds and steps one statement. Query passes a result to fill, Execute passes null.
    // Only the first statement of the text is run, as the prepare call isn't asked where it ended.
    void Run(const std::string& sql, const std::vector<SqlValue>& params, SqlRows* result) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            Fail("prepare", sql);
        // Finalizes the statement on each way out, including the throws from Fail. The raw pointer
        // stays in use below for the calls themselves.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            const SqlValue& value = params[i];
            // The variant's type decides how a value is bound; what is none of the three types is
            // nullptr and becomes a database null.
            if (const auto* n = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(raw, index, *n);
            else if (const auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(raw, index, *d);
            else if (const auto* s = std::get_if<std::string>(&value))
                rc = sqlite3_bind_text(raw, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else rc = sqlite3_bind_null(raw, index);
            if (rc != SQLITE_OK) Fail("bind", sql);
        }
        // Column names are taken before the first step, so a query without rows still reports its
        // columns.
        const int columns = sqlite3_column_count(raw);
        if (result)
            for (int c = 0; c < columns; ++c) result->columns.emplace_back(sqlite3_column_name(raw, c));
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail("step", sql);
            // Execute goes on stepping even if the statement returns rows, so the work is finished
            // before changes are counted.
            if (!result) continue;
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // The type is asked before the value is read, since reading a column as text may
                // convert it and change the answer.
                switch (sqlite3_column_type(raw, c)) {
                    case SQLITE_INTEGER:
                        row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(raw, c)));
                        break;
                    case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(raw, c)); break;
                    case SQLITE_NULL: row.emplace_back(nullptr); break;
                    // Text and blobs both end up as strings with their exact byte count, and a
                    // null pointer is taken as an empty string.
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                        row.emplace_back(
                            std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, c))));
                    }
                }
            }
            result->rows.push_back(std::move(row));
        }
    }
};

}  // namespace

// Runs on a reader, where query_only makes SQLite refuse a statement that writes. It sees
// committed data only, so inside InTransaction the runner has to be used to read rows just
// written.
SqlRows SqliteStorage::Query(const std::string& sql, const std::vector<SqlValue>& params) {
    auto c = Reader();
    return SqliteRunner(c.db).Query(sql, params);
}

// Holds the writer from before BEGIN until after COMMIT, so other writers wait while work runs. If
// work throws, Commit is skipped and the transaction's destructor rolls back before the lease
// frees the lock. work must not call storage methods that open a Transaction of their own.
void SqliteStorage::InTransaction(const std::function<void(SqlRunner&)>& work) {
    auto c = Writer();
    Transaction transaction(c);
    SqliteRunner runner(c.db);
    work(runner);
    transaction.Commit();
}

}  // namespace GameServer
