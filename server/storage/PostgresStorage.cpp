/*
 * Stores games, boards, players, scores, bindings, tokens, event records and settings in
 * PostgreSQL through a small pool of connections. A typical method takes a Lease, runs prepared
 * SQL on it and builds plain values from the rows; where several writes belong together it adds a
 * Transaction. Acquire and Release share the idle list and the count of open connections under one
 * mutex. Methods such as RenamePlayer, which change cached tables, hold an OwnChange declared
 * before the lease so that it counts last, and ChangeStamp adds that count to the listener's.
 * PostgresRunner lets callers run their own SQL on a leased connection.
 */
#include "server/storage/PostgresStorage.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>
#include <tuple>

#include "server/storage/PostgresSchema.h"

namespace GameServer {

namespace {

/// Session-level advisory lock held while migrating ("gamesrvr").
constexpr std::int64_t MIGRATION_LOCK_KEY = 0x67616D6573727672;
/// Transaction-level advisory lock of the event-record retention ("retentio"):
/// one server removes at a time, the others skip their turn.
constexpr std::int64_t RETENTION_LOCK_KEY = 0x726574656E74696F;
/// Rows per statement when streaming a list or the event log.
constexpr int PAGE_ROWS = 5000;
/// Records per INSERT of an event batch (7 parameters each, well under libpq's 65535).
constexpr std::size_t EVENT_ROWS_PER_STATEMENT = 1000;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// "{1,2,3}": a bigint[] parameter. Numbers only, so no quoting is needed.
std::string IdArray(const std::vector<PlayerId>& ids) {
    // No ids give "{}", a valid empty array, though the callers here return before asking for one.
    std::string text = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ids[i]);
    }
    text += '}';
    return text;
}

/// The class condition of a list: NULL compares as a value of its own.
std::string ClassCondition(const ScoreListKey& list, int parameter) {
    // "class = NULL" is never true in SQL, so a list without a class needs IS NULL and then uses
    // no parameter. Class 3 with parameter 4 gives "class = $4::int".
    return list.clazz ? "class = $" + std::to_string(parameter) + "::int" : "class IS NULL";
}

/// Parameters game, board, bucket and (when the list has one) class, as $1..$4.
PostgresParams ListParams(const ScoreListKey& list) {
    // The list has three or four parameters, so callers number what they add from Size() after
    // adding it: a player id is $4 without a class and $5 with one.
    PostgresParams params;
    params.Add(list.gameId).Add(list.board).Add(list.bucket);
    if (list.clazz) params.Add(*list.clazz);
    return params;
}

/// "FROM ... s": the list's entries of the players in the bigint[] parameter
/// `arrayParameter`, one index probe per player. A plain "player_id = ANY(...)"
/// lets the planner scan the whole list instead when its statistics think the
/// list is small (a new board): O(n) per fetch until the next ANALYZE.
/// LIMIT 1 keeps the subquery from being flattened into that plan; the entry
/// key is unique, so it drops nothing.
std::string ProbeEachPlayer(const ScoreListKey& list, std::size_t arrayParameter) {
    // The "x." before ClassCondition qualifies the column it starts with, as in "x.class IS NULL".
    // A player without an entry gives no row, and an id that stands twice in the array gives its
    // row twice.
    return "FROM unnest($" + std::to_string(arrayParameter) +
           "::bigint[]) AS wanted(id) CROSS JOIN LATERAL (SELECT * FROM scores x WHERE x.player_id = wanted.id AND "
           "x.game_id = $1::bigint AND x.board = $2::int AND x.bucket = $3::text AND x." +
           ClassCondition(list, 4) + " LIMIT 1) s";
}

// Reads by position, so a query that feeds it must select exactly the order of PLAYER_COLUMNS.
Player PlayerFrom(const PostgresResult& rows, int row) {
    Player player;
    player.id = rows.Int64(row, 0);
    player.gameId = rows.Int64(row, 1);
    player.name = rows.Text(row, 2);
    player.deviceId = rows.Text(row, 3);
    player.avatarUrl = rows.Text(row, 4);
    player.countryCode = rows.Text(row, 5);
    return player;
}
// A column added or moved here needs the same change in PlayerFrom, which knows the columns by
// index alone.
constexpr const char* PLAYER_COLUMNS = "id, game_id, name, device_id, avatar_url, country_code";

// Expects player_id, score, metadata, reached_at as the first four columns. The class comes from
// the list key, since the queries filter on it and do not select it.
ScoreEntry ScoreFrom(const PostgresResult& rows, int row, const ScoreListKey& list) {
    ScoreEntry entry;
    entry.playerId = rows.Int64(row, 0);
    entry.clazz = list.clazz;
    entry.score = rows.Int64(row, 1);
    entry.metadata = rows.Text(row, 2);
    entry.reachedAt = rows.Int64(row, 3);
    return entry;
}

Board BoardFrom(const PostgresResult& rows, int row) {
    Board board;
    board.gameId = rows.Int64(row, 0);
    board.number = static_cast<std::int32_t>(rows.Int64(row, 1));
    board.periodSeconds = rows.Int64(row, 2);
    board.periodAnchor = rows.Int64(row, 3);
    return board;
}

}  // namespace

/// A pooled connection for the length of one call; returned on destruction.
class PostgresStorage::Lease {
public:
    // If Acquire throws, no Lease exists and its destructor does not run, so nothing is released
    // that was never taken.
    explicit Lease(PostgresStorage& storage) : owner(storage), connection(storage.Acquire()) {}
    // Release decides by the connection's health whether it goes back to the pool or is closed, so
    // callers need not care how their statement ended.
    ~Lease() { owner.Release(std::move(connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PostgresConnection* operator->() { return connection.get(); }
    PostgresConnection& operator*() { return *connection; }

private:
    PostgresStorage& owner;
    std::unique_ptr<PostgresConnection> connection;
};

/// BEGIN now; ROLLBACK unless Commit was reached.
class PostgresStorage::Transaction {
public:
    // Declare it after the Lease: members of a scope are destroyed in reverse, so ROLLBACK runs
    // while the connection is still ours and the pool never gets one with an open transaction.
    explicit Transaction(PostgresConnection& leased) : connection(leased) { connection.Run("BEGIN"); }
    ~Transaction() {
        if (committed) return;
        try {
            connection.Run("ROLLBACK");
        } catch (const StorageError&) {
            // A broken connection is dropped by its lease; nothing was committed.
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        connection.Run("COMMIT");
        // Set once COMMIT has returned, so a COMMIT that throws is followed by the ROLLBACK of the
        // destructor.
        committed = true;
    }

private:
    PostgresConnection& connection;
    bool committed = false;
};

/// Counts a write of what servers keep in memory once it is over (committed
/// or not: a count too many only drops what was kept).
struct PostgresStorage::OwnChange {
    explicit OwnChange(PostgresStorage& storage) : owner(storage) {}
    // Declared before the Lease and the Transaction, this runs after both have ended. Counting
    // earlier would let a reader load the old rows under the new stamp and keep them as current.
    ~OwnChange() { owner.ownChanges.fetch_add(1); }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;
    PostgresStorage& owner;
};

PostgresStorage::PostgresStorage(std::string connection, std::size_t size, const PostgresTimeouts& limits)
    : connectionString(std::move(connection)), poolSize(size == 0 ? 1 : size), timeouts(limits) {
    // Opens one connection and puts it in the pool, so a wrong connection string or an unreachable
    // server fails in the constructor and not at the first call. A size of 0 became 1 above, since
    // a pool of none could serve nobody.
    Release(Acquire());
}

PostgresStorage::~PostgresStorage() = default;

std::optional<Storage::PoolWaits> PostgresStorage::ConnectionPoolWaits() const {
    // The two figures are read one after the other without the mutex, so they can stem from
    // slightly different moments; that is enough for metrics.
    return PoolWaits{poolWaits.load(std::memory_order_relaxed), poolWaitSeconds.load(std::memory_order_relaxed)};
}

std::optional<std::uint64_t> PostgresStorage::ChangeStamp() {
    // The listener, with its thread and its own connection outside the pool, starts at the first
    // request for a stamp. A process that never asks for one does not pay for it.
    std::call_once(listenerStarted, [&] { listener = std::make_unique<PostgresChangeListener>(connectionString); });
    auto heard = listener->Stamp();
    if (!heard) return heard;
    // Both counters only grow, so the sum moves when either does: heard 5 and own 2 give 7, and an
    // own write gives 8 at once, without waiting for its notification. When that arrives too the
    // stamp moves again, which costs a reload and nothing else.
    return *heard + ownChanges.load();
}

// Hands out an idle connection, or opens one while fewer than poolSize exist, or waits for one.
// The member open counts the idle ones, those on loan and those being opened; each path that loses
// a connection must lower it, or the pool shrinks for good.
std::unique_ptr<PostgresConnection> PostgresStorage::Acquire() {
    std::unique_lock lock(poolMutex);
    if (idle.empty() && open >= poolSize) {
        // Every connection is out: the wait is counted (the metrics show a pool too small or a stall).
        const auto started = std::chrono::steady_clock::now();
        // A pool held by statements on a stalled server: wait no longer than one of them may take.
        const bool freed = poolFree.wait_for(lock, std::chrono::milliseconds(timeouts.statementMs),
                                             [&] { return !idle.empty() || open < poolSize; });
        // Counted before the failure is thrown, so waits that ended in vain are in the metrics as
        // well.
        poolWaits.fetch_add(1, std::memory_order_relaxed);
        poolWaitSeconds.fetch_add(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                                  std::memory_order_relaxed);
        if (!freed) throw StorageError("postgres: no pooled connection came free within the statement time-out");
    }
    if (!idle.empty()) {
        // Taken from the back, where Release puts them: the connection used last goes out first,
        // and the surplus ones rest at the front.
        auto connection = std::move(idle.back());
        idle.pop_back();
        return connection;
    }
    // The place is claimed before the mutex is let go. Connecting can take seconds, and other
    // callers must be able to take or return connections meanwhile without opening more than
    // poolSize.
    ++open;
    lock.unlock();
    try {
        return std::make_unique<PostgresConnection>(connectionString, timeouts);
    } catch (...) {
        // The claimed place is given back under the mutex, and one waiter is woken because it may
        // now open a connection of its own. Without this each failed connect would cost a place in
        // the pool.
        lock.lock();
        --open;
        poolFree.notify_one();
        throw;
    }
}

// Takes back a connection from a Lease, or the first one from the constructor. A null or broken
// one is not kept.
void PostgresStorage::Release(std::unique_ptr<PostgresConnection> connection) {
    std::lock_guard lock(poolMutex);
    if (connection && connection->Healthy()) {
        idle.push_back(std::move(connection));
    } else {
        // One broken connection usually means the server restarted: the idle
        // ones are broken too, and are better reopened than failed on.
        open -= 1 + idle.size();
        // The size was read just before, so this must come second. With 5 open, 3 of them idle,
        // and a broken one returned, open falls by 4 to 1: the one still on loan.
        idle.clear();
    }
    // Wakes all waiters, as the broken case can free several places at once; those that find none
    // go back to waiting.
    poolFree.notify_all();
}

// Relies on the steps being listed in ascending order, so the last one is the newest.
int PostgresStorage::LatestSchemaVersion() { return PostgresMigrations().back().version; }

// to_regclass gives NULL for a missing table where a plain SELECT would fail, so a fresh database
// reads as version 0. An empty table gives 0 as well, through COALESCE.
int PostgresStorage::VersionWith(PostgresConnection& connection) {
    auto exists = connection.Run("SELECT to_regclass('schema_migrations') IS NOT NULL");
    if (!exists.Bool(0, 0)) return 0;
    auto rows = connection.Run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    return static_cast<int>(rows.Int64(0, 0));
}

// Brings the schema up to target, one transaction per step, under a lock that lets one server at a
// time do it. The version is read after the lock is held, so a server that had to wait sees the
// steps the other one has just recorded and skips them.
void PostgresStorage::MigrateWith(PostgresConnection& connection, int target) {
    connection.Run("SELECT pg_advisory_lock($1::bigint)", PostgresParams().Add(MIGRATION_LOCK_KEY));
    try {
        connection.Run(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
        int current = VersionWith(connection);
        // An older server must not work on tables it does not know; the throw goes through the
        // catch below, which lets the lock go.
        if (current > LatestSchemaVersion()) {
            throw StorageError("postgres: the database has schema version " + std::to_string(current) +
                               ", newer than this server knows (" + std::to_string(LatestSchemaVersion()) + ")");
        }
        for (const PostgresMigration& step : PostgresMigrations()) {
            // With version 10 in the database and target 12, steps 11 and 12 run and 13 is left
            // out. A target below the current version matches no step, so nothing is ever undone.
            if (step.version <= current || step.version > target) continue;
            // The step and its row in schema_migrations commit together: after a crash between
            // them neither is there, and the next start runs the step again from its beginning.
            Transaction transaction(connection);
            // A step holds several statements, which a prepared statement cannot, hence RunScript.
            connection.RunScript(step.sql);
            connection.Run("INSERT INTO schema_migrations (version, applied_at) VALUES ($1::int, $2::bigint)",
                           PostgresParams().Add(step.version).Add(NowSeconds()));
            transaction.Commit();
        }
    } catch (...) {
        // The step's Transaction has been destroyed by now and has rolled back. That order is
        // needed: inside a failed transaction the server would refuse the unlock.
        try {
            connection.Run("SELECT pg_advisory_unlock($1::bigint)", PostgresParams().Add(MIGRATION_LOCK_KEY));
        } catch (const StorageError&) {
            // Closing the broken connection releases the lock as well.
        }
        throw;
    }
    // The lock belongs to the session, not to a transaction, and the connection goes back to the
    // pool still open. Without this line it would stay locked for other servers as long as the
    // connection lives.
    connection.Run("SELECT pg_advisory_unlock($1::bigint)", PostgresParams().Add(MIGRATION_LOCK_KEY));
}

void PostgresStorage::Migrate() { MigrateTo(LatestSchemaVersion()); }

void PostgresStorage::MigrateTo(int version) {
    Lease lease(*this);
    MigrateWith(*lease, version);
}

MigrationStatus PostgresStorage::GetMigrationStatus() {
    Lease lease(*this);
    MigrationStatus status;
    status.latestVersion = LatestSchemaVersion();
    status.currentVersion = VersionWith(*lease);
    // Version 0 can mean that the table does not exist, and then this query would fail; the list
    // of applied steps stays empty.
    if (status.currentVersion > 0) {
        auto rows = lease->Run("SELECT version, applied_at FROM schema_migrations ORDER BY version");
        for (int i = 0; i < rows.Rows(); ++i) {
            status.applied.emplace_back(static_cast<int>(rows.Int64(i, 0)), rows.Int64(i, 1));
        }
    }
    return status;
}

// Takes the same way as real work, so false also covers a pool in which no connection came free in
// time.
bool PostgresStorage::Ping() {
    try {
        Lease lease(*this);
        return lease->Run("SELECT 1").Rows() == 1;
    } catch (const StorageError&) {
        return false;
    }
}

// --- games and boards

Game PostgresStorage::EnsureGame(const std::string& packageId) {
    Lease lease(*this);
    // DO NOTHING returns no row when the package is already there, so the id is read by a second
    // statement that works in both cases. Two servers that create the same game at once end up
    // with the same id.
    lease->Run("INSERT INTO games (package_id) VALUES ($1::text) ON CONFLICT (package_id) DO NOTHING",
               PostgresParams().Add(packageId));
    auto rows = lease->Run("SELECT id FROM games WHERE package_id = $1::text", PostgresParams().Add(packageId));
    // The two statements are separate transactions, so the row could be deleted between them.
    if (rows.Rows() != 1) throw StorageError("postgres: game vanished while being created");
    return Game{rows.Int64(0, 0), packageId};
}

std::optional<Game> PostgresStorage::FindGame(const std::string& packageId) {
    Lease lease(*this);
    auto rows = lease->Run("SELECT id FROM games WHERE package_id = $1::text", PostgresParams().Add(packageId));
    if (rows.Rows() == 0) return std::nullopt;
    return Game{rows.Int64(0, 0), packageId};
}

std::vector<Game> PostgresStorage::ListGames() {
    Lease lease(*this);
    auto rows = lease->Run("SELECT id, package_id FROM games ORDER BY id");
    std::vector<Game> games;
    for (int i = 0; i < rows.Rows(); ++i) games.push_back(Game{rows.Int64(i, 0), rows.Text(i, 1)});
    return games;
}

// Creates the board if it is missing and leaves an existing one alone. The result is the stored
// board, so its period can differ from the one passed in: asking for 86400 seconds where 604800 is
// stored returns 604800.
Board PostgresStorage::EnsureBoard(const Board& board) {
    OwnChange change(*this);
    Lease lease(*this);
    lease->Run(
        "INSERT INTO boards (game_id, number, period_seconds, period_anchor) "
        "VALUES ($1::bigint, $2::int, $3::bigint, $4::bigint) ON CONFLICT (game_id, number) DO NOTHING",
        PostgresParams().Add(board.gameId).Add(board.number).Add(board.periodSeconds).Add(board.periodAnchor));
    auto rows = lease->Run(
        "SELECT game_id, number, period_seconds, period_anchor FROM boards WHERE game_id = $1::bigint AND number = "
        "$2::int",
        PostgresParams().Add(board.gameId).Add(board.number));
    if (rows.Rows() != 1) throw StorageError("postgres: board vanished while being created");
    return BoardFrom(rows, 0);
}

// Unlike EnsureBoard this overwrites: the period and anchor given here replace those of an
// existing board.
void PostgresStorage::SetBoard(const Board& board) {
    OwnChange change(*this);
    Lease lease(*this);
    lease->Run(
        "INSERT INTO boards (game_id, number, period_seconds, period_anchor) "
        "VALUES ($1::bigint, $2::int, $3::bigint, $4::bigint) ON CONFLICT (game_id, number) DO UPDATE "
        "SET period_seconds = EXCLUDED.period_seconds, period_anchor = EXCLUDED.period_anchor",
        PostgresParams().Add(board.gameId).Add(board.number).Add(board.periodSeconds).Add(board.periodAnchor));
}

std::optional<Board> PostgresStorage::FindBoard(GameId game, std::int32_t number) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT game_id, number, period_seconds, period_anchor FROM boards WHERE game_id = $1::bigint AND number = "
        "$2::int",
        PostgresParams().Add(game).Add(number));
    if (rows.Rows() == 0) return std::nullopt;
    return BoardFrom(rows, 0);
}

std::vector<Board> PostgresStorage::ListBoards(GameId game) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT game_id, number, period_seconds, period_anchor FROM boards WHERE game_id = $1::bigint ORDER BY number",
        PostgresParams().Add(game));
    std::vector<Board> boards;
    for (int i = 0; i < rows.Rows(); ++i) boards.push_back(BoardFrom(rows, i));
    return boards;
}

// --- players

Player PostgresStorage::CreatePlayer(GameId game, const NewPlayer& player) {
    // Counted for a failed creation as well, which does no harm: a stamp that moves too often only
    // makes servers read again.
    OwnChange change(*this);
    Lease lease(*this);
    // Player and secret are stored together or not at all; without it a failure at the second
    // insert would leave a player nobody can reach by secret.
    Transaction transaction(*lease);
    auto rows = lease->Run(
        "INSERT INTO players (game_id, name, advertising_id, device_id, device_json, created_at) "
        "VALUES ($1::bigint, $2::text, $3::text, $4::text, $5::text, $6::bigint) RETURNING " +
            std::string(PLAYER_COLUMNS),
        PostgresParams()
            .Add(game)
            .Add(player.name)
            .Add(player.advertisingId)
            .Add(player.deviceId)
            .Add(player.deviceJson.empty() ? std::string("{}") : player.deviceJson)
            .Add(player.createdAt));
    // RETURNING uses PLAYER_COLUMNS, so the new row with its generated id is read by the same
    // function as any other.
    Player created = PlayerFrom(rows, 0);
    if (!player.secretHash.empty()) {
        // There is no ON CONFLICT on purpose of the key (game_id, secret_hash): a secret already
        // used in this game makes the insert throw, and the player just inserted is rolled back
        // with it.
        lease->Run(
            "INSERT INTO player_secrets (game_id, secret_hash, player_id) VALUES ($1::bigint, $2::text, $3::bigint)",
            PostgresParams().Add(game).Add(player.secretHash).Add(created.id));
    }
    transaction.Commit();
    return created;
}

// The game is part of the condition, so an id that belongs to another game gives nullopt, just
// like an unknown one.
std::optional<Player> PostgresStorage::GetPlayer(GameId game, PlayerId id) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT " + std::string(PLAYER_COLUMNS) + " FROM players WHERE game_id = $1::bigint AND id = $2::bigint",
        PostgresParams().Add(game).Add(id));
    if (rows.Rows() == 0) return std::nullopt;
    return PlayerFrom(rows, 0);
}

// Ids that are unknown or belong to another game are missing from the map, so callers must look up
// rather than assume. Repeated ids come back as repeated rows, of which emplace keeps one.
std::map<PlayerId, Player> PostgresStorage::GetPlayers(GameId game, const std::vector<PlayerId>& ids) {
    std::map<PlayerId, Player> players;
    if (ids.empty()) return players;
    Lease lease(*this);
    // One primary-key probe per id (see ProbeEachPlayer for why not ANY).
    auto rows = lease->Run("SELECT " + std::string(PLAYER_COLUMNS) +
                               " FROM unnest($2::bigint[]) AS wanted(wid) CROSS JOIN LATERAL (SELECT * FROM players y "
                               "WHERE y.id = wanted.wid AND y.game_id = $1::bigint LIMIT 1) p",
                           PostgresParams().Add(game).Add(IdArray(ids)));
    for (int i = 0; i < rows.Rows(); ++i) {
        Player player = PlayerFrom(rows, i);
        players.emplace(player.id, std::move(player));
    }
    return players;
}

bool PostgresStorage::RenamePlayer(GameId game, PlayerId id, const std::string& name) {
    OwnChange change(*this);
    Lease lease(*this);
    // Affected counts the rows matched, not the values altered: renaming to the same name still
    // gives true, and false means this game has no such player.
    return lease
               ->Run("UPDATE players SET name = $3::text WHERE game_id = $1::bigint AND id = $2::bigint",
                     PostgresParams().Add(game).Add(id).Add(name))
               .Affected() == 1;
}

// The update also fires the country trigger of the schema, which raises the game's version when
// the code really differs. Setting the same code again returns true but leaves CountryVersion as
// it was.
bool PostgresStorage::SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) {
    OwnChange change(*this);
    Lease lease(*this);
    return lease
               ->Run("UPDATE players SET country_code = $3::text WHERE game_id = $1::bigint AND id = $2::bigint",
                     PostgresParams().Add(game).Add(id).Add(countryCode))
               .Affected() == 1;
}

void PostgresStorage::SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) {
    OwnChange change(*this);
    Lease lease(*this);
    lease->Run("UPDATE players SET avatar_url = $3::text WHERE game_id = $1::bigint AND id = $2::bigint",
               PostgresParams().Add(game).Add(id).Add(avatarUrl));
}

// An empty hash stands for no secret, as in CreatePlayer, and is answered without a query.
std::optional<PlayerId> PostgresStorage::FindPlayerBySecret(GameId game, const std::string& secretHash) {
    if (secretHash.empty()) return std::nullopt;
    Lease lease(*this);
    auto rows = lease->Run("SELECT player_id FROM player_secrets WHERE game_id = $1::bigint AND secret_hash = $2::text",
                           PostgresParams().Add(game).Add(secretHash));
    if (rows.Rows() == 0) return std::nullopt;
    return rows.Int64(0, 0);
}

// The SELECT gives no row when the player is not in this game, and a secret that is already stored
// keeps its owner. Neither case is reported to the caller.
void PostgresStorage::AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) {
    OwnChange change(*this);
    Lease lease(*this);
    // Only for a player of this game: a secret must never lead into another game.
    lease->Run(
        "INSERT INTO player_secrets (game_id, secret_hash, player_id) "
        "SELECT $1::bigint, $2::text, id FROM players WHERE game_id = $1::bigint AND id = $3::bigint "
        "ON CONFLICT (game_id, secret_hash) DO NOTHING",
        PostgresParams().Add(game).Add(secretHash).Add(id));
}

namespace {

// The roll-ups' rows of a player: the records' deletion takes the player's
// share out of the counters; these go after it, for anything left over.
const char* const PLAYER_ROLLUP_ROWS[] = {
    "DELETE FROM rollup_player_days WHERE game_id = $1::bigint AND player_id = $2::bigint",
    "DELETE FROM rollup_player_sessions WHERE game_id = $1::bigint AND player_id = $2::bigint",
    "DELETE FROM rollup_player_levels WHERE game_id = $1::bigint AND player_id = $2::bigint",
    "DELETE FROM rollup_players WHERE game_id = $1::bigint AND player_id = $2::bigint",
};

}  // namespace

// Deletes the player first, so an unknown id or one from another game ends the call before other
// tables are touched. The order of the rest matters too: event records go before the roll-up rows,
// because their deletion still needs those rows to correct the counters.
bool PostgresStorage::DeletePlayer(GameId game, PlayerId id) {
    OwnChange change(*this);
    Lease lease(*this);
    Transaction transaction(*lease);
    // Secrets, friend links, scores and bindings go with the player (ON DELETE CASCADE).
    auto deleted = lease->Run("DELETE FROM players WHERE game_id = $1::bigint AND id = $2::bigint",
                              PostgresParams().Add(game).Add(id));
    if (deleted.Affected() == 0) return false;  // the transaction rolls back: nothing was changed
    // event_records has no foreign key to players, so nothing cascades to it and its rows need
    // their own statement.
    lease->Run("DELETE FROM event_records WHERE game_id = $1::bigint AND player_id = $2::bigint",
               PostgresParams().Add(game).Add(id));
    for (const char* sql : PLAYER_ROLLUP_ROWS) lease->Run(sql, PostgresParams().Add(game).Add(id));
    transaction.Commit();
    return true;
}

// Removes what is stored about a player even where the row in players is already gone, and returns
// how many rows the statements deleted. Running it again for the same player finds nothing and
// returns 0.
std::size_t PostgresStorage::ErasePlayer(GameId game, PlayerId id, std::optional<std::int64_t> recordAt) {
    Lease lease(*this);
    Transaction transaction(*lease);
    std::size_t removed = 0;
    // Each table by itself: a partial restore may have brought rows back without the player's own.
    const char* const tables[] = {
        "DELETE FROM friends WHERE game_id = $1::bigint AND (player_id = $2::bigint OR friend_id = $2::bigint)",
        "DELETE FROM player_secrets WHERE game_id = $1::bigint AND player_id = $2::bigint",
        "DELETE FROM scores WHERE game_id = $1::bigint AND player_id = $2::bigint",
        "DELETE FROM bindings WHERE game_id = $1::bigint AND player_id = $2::bigint",
        "DELETE FROM login_tokens WHERE game_id = $1::bigint AND player_id = $2::bigint",
        "DELETE FROM event_records WHERE game_id = $1::bigint AND player_id = $2::bigint",
        PLAYER_ROLLUP_ROWS[0],
        PLAYER_ROLLUP_ROWS[1],
        PLAYER_ROLLUP_ROWS[2],
        PLAYER_ROLLUP_ROWS[3],
        "DELETE FROM players WHERE game_id = $1::bigint AND id = $2::bigint",
    };
    // The players row comes last in the array. Deleted first, it would take scores, secrets and
    // the others along by cascade, and rows removed that way are not in the count of the
    // statement.
    for (const char* sql : tables)
        removed += static_cast<std::size_t>(lease->Run(sql, PostgresParams().Add(game).Add(id)).Affected());
    // Recorded in the same transaction, so a deletion and its record cannot exist without each
    // other. It is written even when no row was removed.
    if (recordAt)
        lease->Run("INSERT INTO deletions (game_id, player_id, deleted_at) VALUES ($1::bigint, $2::bigint, $3::bigint)",
                   PostgresParams().Add(game).Add(id).Add(*recordAt));
    transaction.Commit();
    return removed;
}

// --- friends

void PostgresStorage::AddFriendLink(GameId game, PlayerId a, PlayerId b) {
    Lease lease(*this);
    // Both directions are stored together, so a failure cannot leave a friendship that one side
    // sees and the other does not.
    Transaction transaction(*lease);
    // Links are stored both ways, and only between players of this game.
    const std::string sql =
        "INSERT INTO friends (game_id, player_id, friend_id) "
        "SELECT $1::bigint, $2::bigint, $3::bigint WHERE "
        "EXISTS (SELECT 1 FROM players WHERE game_id = $1::bigint AND id = $2::bigint) AND "
        "EXISTS (SELECT 1 FROM players WHERE game_id = $1::bigint AND id = $3::bigint) "
        "ON CONFLICT DO NOTHING";
    // If either player is missing from this game, both statements insert nothing and the call ends
    // without an error. Swapping the parameters keeps the text the same, so one prepared statement
    // serves both.
    lease->Run(sql, PostgresParams().Add(game).Add(a).Add(b));
    lease->Run(sql, PostgresParams().Add(game).Add(b).Add(a));
    transaction.Commit();
}

std::vector<PlayerId> PostgresStorage::GetFriends(GameId game, PlayerId id) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT friend_id FROM friends WHERE game_id = $1::bigint AND player_id = $2::bigint ORDER BY friend_id",
        PostgresParams().Add(game).Add(id));
    std::vector<PlayerId> friends;
    for (int i = 0; i < rows.Rows(); ++i) friends.push_back(rows.Int64(i, 0));
    return friends;
}

// The limit is applied after sorting by id, so the lowest ids are kept: for friends 9, 4 and 7
// with max 2 the result is 4, 7.
std::vector<PlayerId> PostgresStorage::GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT friend_id FROM friends WHERE game_id = $1::bigint AND player_id = $2::bigint ORDER BY friend_id "
        "LIMIT $3::bigint",
        PostgresParams().Add(game).Add(id).Add(static_cast<std::int64_t>(max)));
    std::vector<PlayerId> friends;
    for (int i = 0; i < rows.Rows(); ++i) friends.push_back(rows.Int64(i, 0));
    return friends;
}

// The row appears with the first change of a country, which sets version 1, so no row means 0. The
// trigger fires on updates alone: creating players does not move the version.
std::int64_t PostgresStorage::CountryVersion(GameId game) {
    Lease lease(*this);
    auto rows =
        lease->Run("SELECT version FROM country_versions WHERE game_id = $1::bigint", PostgresParams().Add(game));
    return rows.Rows() > 0 ? rows.Int64(0, 0) : 0;
}

// --- scores

std::vector<ScoreEntry> PostgresStorage::WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) {
    OwnChange change(*this);
    // The conflict target is the constraint scores_entry, which treats NULLs as equal. That way a
    // second write to a list without a class meets the stored row instead of adding another one. A
    // NULL in $7 means no metadata was given and is stored as empty text in a new row.
    static const std::string INSERT =
        "INSERT INTO scores AS s (game_id, board, bucket, class, player_id, score, metadata, reached_at) "
        "VALUES ($1::bigint, $2::int, $3::text, $4::int, $5::bigint, $6::bigint, COALESCE($7::text, ''), $8::bigint) "
        "ON CONFLICT ON CONSTRAINT scores_entry DO UPDATE ";
    // The WHERE lets a strictly higher score through and nothing else. With 100 stored, a write of
    // 120 replaces it and returns the row, while 100 or 90 changes nothing and returns no row.
    // Without new metadata the stored text stays.
    static const std::string KEEP_BEST = INSERT +
                                         "SET score = EXCLUDED.score, reached_at = EXCLUDED.reached_at, "
                                         "metadata = COALESCE($7::text, s.metadata) "
                                         "WHERE EXCLUDED.score > s.score "
                                         "RETURNING player_id, score, metadata, reached_at";
    // Always takes the new score, but an equal one keeps its time, so rank among ties is not lost.
    // With 100 reached at 50, setting 100 at 90 keeps 50; setting 80 at 90 stores 80 and 90.
    static const std::string SET = INSERT +
                                   "SET score = EXCLUDED.score, "
                                   "reached_at = CASE WHEN s.score = EXCLUDED.score THEN s.reached_at "
                                   "ELSE EXCLUDED.reached_at END, "
                                   "metadata = COALESCE($7::text, s.metadata) "
                                   "RETURNING player_id, score, metadata, reached_at";
    std::vector<ScoreEntry> stored;
    stored.reserve(lists.size());
    Lease lease(*this);
    // One transaction for all lists: a score shows up in each of them or, when any write fails, in
    // none.
    Transaction transaction(*lease);
    for (const ScoreListKey& list : lists) {
        PostgresParams params;
        // Eight parameters in the order of the INSERT columns. The class is added even when it is
        // NULL, unlike in ListParams, because the text here is fixed and counts on $4.
        params.Add(list.gameId)
            .Add(list.board)
            .Add(list.bucket)
            .Add(list.clazz)
            .Add(write.playerId)
            .Add(write.score)
            .Add(write.metadata)
            .Add(write.now);
        auto rows = lease->Run(write.mode == ScoreWriteMode::KeepBest ? KEEP_BEST : SET, params);
        if (rows.Rows() == 0) {
            // Not better than the stored score: the row stayed as it was (and is locked by now).
            PostgresParams key = ListParams(list);
            // Added last, so its number is the size of the list: $5 after a class, $4 without one.
            key.Add(write.playerId);
            const std::string playerParam = "$" + std::to_string(key.Size());
            rows = lease->Run(
                "SELECT player_id, score, metadata, reached_at FROM scores WHERE game_id = $1::bigint AND "
                "board = $2::int AND bucket = $3::text AND " +
                    ClassCondition(list, 4) + " AND player_id = " + playerParam + "::bigint",
                key);
            if (rows.Rows() != 1) throw StorageError("postgres: score entry vanished while being written");
        }
        // One entry per list in the order of lists, so callers can match the two by index. Each
        // entry is what is stored now, which under KeepBest may be an older, better score.
        stored.push_back(ScoreFrom(rows, 0, list));
    }
    transaction.Commit();
    return stored;
}

// Players without an entry in this list are left out, and the rows come in no promised order;
// match them by playerId, not by position.
std::vector<ScoreEntry> PostgresStorage::GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) {
    std::vector<ScoreEntry> entries;
    if (players.empty()) return entries;
    PostgresParams params = ListParams(list);
    params.Add(IdArray(players));
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT s.player_id, s.score, s.metadata, s.reached_at " + ProbeEachPlayer(list, params.Size()), params);
    for (int i = 0; i < rows.Rows(); ++i) entries.push_back(ScoreFrom(rows, i, list));
    return entries;
}

// Reads entry and player in one statement, so both come from the same snapshot and no second trip
// is needed. An entry whose player is not in the list's game is left out.
std::vector<ScoreWithPlayer> PostgresStorage::GetScoresWithPlayers(const ScoreListKey& list,
                                                                   const std::vector<PlayerId>& players) {
    std::vector<ScoreWithPlayer> rows;
    if (players.empty()) return rows;
    PostgresParams params = ListParams(list);
    params.Add(IdArray(players));
    Lease lease(*this);
    auto found = lease->Run(
        "SELECT s.player_id, s.score, s.metadata, s.reached_at, p.name, p.device_id, p.avatar_url, p.country_code " +
            ProbeEachPlayer(list, params.Size()) +
            " CROSS JOIN LATERAL (SELECT * FROM players y WHERE y.id = s.player_id AND y.game_id = $1::bigint LIMIT 1) "
            "p",
        params);
    for (int i = 0; i < found.Rows(); ++i) {
        // ScoreFrom reads columns 0 to 3, and the player's own fields follow from 4 on. PlayerFrom
        // does not fit here, since id and game are not selected again but taken from the entry and
        // the list.
        ScoreWithPlayer row{ScoreFrom(found, i, list), Player{}};
        row.player.id = row.entry.playerId;
        row.player.gameId = list.gameId;
        row.player.name = found.Text(i, 4);
        row.player.deviceId = found.Text(i, 5);
        row.player.avatarUrl = found.Text(i, 6);
        row.player.countryCode = found.Text(i, 7);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ScoreEntry> PostgresStorage::GetCountryScores(const ScoreListKey& list, const std::string& countryCode) {
    PostgresParams params = ListParams(list);
    params.Add(countryCode);
    // The country comes after the list's parameters, so it is $4 or $5 depending on whether the
    // list has a class.
    const std::string countryParam = "$" + std::to_string(params.Size());
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT s.player_id, s.score, s.metadata, s.reached_at FROM scores s JOIN players p ON p.id = s.player_id "
        "WHERE s.game_id = $1::bigint AND s.board = $2::int AND s.bucket = $3::text AND s." +
            ClassCondition(list, 4) + " AND p.game_id = $1::bigint AND p.country_code = " + countryParam + "::text",
        params);
    std::vector<ScoreEntry> entries;
    for (int i = 0; i < rows.Rows(); ++i) entries.push_back(ScoreFrom(rows, i, list));
    return entries;
}

// Walks a list of any length while holding one page in memory. Each page is a query of its own, so
// writes made between pages may or may not be seen, but no player is visited twice.
void PostgresStorage::ForEachScore(const ScoreListKey& list, const std::function<void(const ScoreEntry&)>& visit) {
    // Pages by player id on the entry index; no connection is held while visiting.
    PlayerId after = std::numeric_limits<PlayerId>::min();
    for (;;) {
        PostgresParams params = ListParams(list);
        params.Add(after);
        const std::string afterParam = "$" + std::to_string(params.Size());
        std::vector<ScoreEntry> page;
        {
            // The block ends the lease before the visits start. The visitor may thus call this
            // storage itself, even with a pool of one connection, and a slow visitor keeps no
            // connection from others.
            Lease lease(*this);
            auto rows = lease->Run(
                "SELECT player_id, score, metadata, reached_at FROM scores WHERE game_id = $1::bigint AND board = "
                "$2::int AND bucket = $3::text AND " +
                    ClassCondition(list, 4) + " AND player_id > " + afterParam + "::bigint ORDER BY player_id LIMIT " +
                    std::to_string(PAGE_ROWS),
                params);
            page.reserve(static_cast<std::size_t>(rows.Rows()));
            for (int i = 0; i < rows.Rows(); ++i) page.push_back(ScoreFrom(rows, i, list));
        }
        for (const ScoreEntry& entry : page) visit(entry);
        // A short page is the last one. 12000 entries take pages of 5000, 5000 and 2000; exactly
        // 10000 take a third query that finds nothing.
        if (page.size() < static_cast<std::size_t>(PAGE_ROWS)) return;
        // The next page starts behind the last id seen rather than at an offset, so rows deleted
        // meanwhile do not make it skip any.
        after = page.back().playerId;
    }
}

std::vector<ScoreListKey> PostgresStorage::ListScoreLists() {
    Lease lease(*this);
    // DISTINCT treats NULL classes as equal, so the list without a class appears once per bucket,
    // after those with one.
    auto rows = lease->Run("SELECT DISTINCT game_id, board, bucket, class FROM scores ORDER BY 1, 2, 3, 4");
    std::vector<ScoreListKey> lists;
    for (int i = 0; i < rows.Rows(); ++i) {
        ScoreListKey key;
        key.gameId = rows.Int64(i, 0);
        key.board = static_cast<std::int32_t>(rows.Int64(i, 1));
        key.bucket = rows.Text(i, 2);
        key.clazz = rows.OptionalInt32(i, 3);
        lists.push_back(std::move(key));
    }
    return lists;
}

// --- account binding

std::optional<PlayerId> PostgresStorage::FindBinding(GameId game, const std::string& provider,
                                                     const std::string& accountId) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT player_id FROM bindings WHERE game_id = $1::bigint AND provider = $2::text AND account_id = $3::text",
        PostgresParams().Add(game).Add(provider).Add(accountId));
    if (rows.Rows() == 0) return std::nullopt;
    return rows.Int64(0, 0);
}

// Binds an account to a player or moves it to another one, and remembers the token for this
// log-in. The binding row has room for the newest token hash alone; login_tokens holds those of
// several devices, and CheckLoginToken reads that table.
void PostgresStorage::Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
                           const std::string& loginTokenHash) {
    Lease lease(*this);
    lease->Run(
        "INSERT INTO bindings (game_id, provider, account_id, player_id, login_token_hash) "
        "VALUES ($1::bigint, $2::text, $3::text, $4::bigint, $5::text) "
        "ON CONFLICT (game_id, provider, account_id) DO UPDATE "
        "SET player_id = EXCLUDED.player_id, login_token_hash = EXCLUDED.login_token_hash",
        PostgresParams().Add(game).Add(provider).Add(accountId).Add(id).Add(loginTokenHash));
    // Ids grow with each insert, so the delete below keeps the 20 highest: a 21st token pushes out
    // the oldest. A token that is stored already keeps its row and its old place in that order.
    lease->Run(
        "INSERT INTO login_tokens (game_id, player_id, token_hash) VALUES ($1::bigint, $2::bigint, $3::text) "
        "ON CONFLICT DO NOTHING",
        PostgresParams().Add(game).Add(id).Add(loginTokenHash));
    // The newest few devices keep theirs; a player is not a store of every log-in ever made.
    lease->Run(
        "DELETE FROM login_tokens WHERE game_id = $1::bigint AND player_id = $2::bigint AND id NOT IN "
        "(SELECT id FROM login_tokens WHERE game_id = $1::bigint AND player_id = $2::bigint ORDER BY id DESC LIMIT 20)",
        PostgresParams().Add(game).Add(id));
}

bool PostgresStorage::CheckLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) {
    if (loginTokenHash.empty()) return false;  // a cleared token is stored as ""
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT 1 FROM login_tokens WHERE game_id = $1::bigint AND player_id = $2::bigint AND token_hash = $3::text",
        PostgresParams().Add(game).Add(id).Add(loginTokenHash));
    return rows.Rows() > 0;
}

// Logs out the one device that holds this token; the player's other tokens stay valid. An empty
// hash matches no log-in, so it is ignored as in CheckLoginToken.
void PostgresStorage::ClearLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) {
    if (loginTokenHash.empty()) return;
    Lease lease(*this);
    lease->Run(
        "DELETE FROM login_tokens WHERE game_id = $1::bigint AND player_id = $2::bigint AND token_hash = $3::text",
        PostgresParams().Add(game).Add(id).Add(loginTokenHash));
}

// --- event logs

std::vector<bool> PostgresStorage::StoreEvents(const std::vector<EventRecord>& records) {
    // One flag per record, in the same order, false until the database has confirmed the record as
    // new.
    std::vector<bool> added(records.size(), false);
    if (records.empty()) return added;
    Lease lease(*this);
    Transaction transaction(*lease);
    // 2500 records go out as 1000, 1000 and 500, all in the one transaction, so a failure in the
    // last statement also takes back the first two.
    for (std::size_t begin = 0; begin < records.size(); begin += EVENT_ROWS_PER_STATEMENT) {
        std::size_t end = std::min(records.size(), begin + EVENT_ROWS_PER_STATEMENT);
        std::string sql =
            "INSERT INTO event_records (game_id, player_id, channel, content_hash, body, valid, received_at) VALUES ";
        PostgresParams params;
        for (std::size_t i = begin; i < end; ++i) {
            const EventRecord& record = records[i];
            // Parameters are numbered across the whole statement, seven per record: the first
            // record uses $1 to $7, the second $8 to $14, a full statement ends at $7000.
            std::size_t first = params.Size() + 1;
            if (i > begin) sql += ',';
            sql += "($" + std::to_string(first) + "::bigint,$" + std::to_string(first + 1) + "::bigint,$" +
                   std::to_string(first + 2) + "::text,$" + std::to_string(first + 3) + "::text,$" +
                   std::to_string(first + 4) + "::text,$" + std::to_string(first + 5) + "::bool,$" +
                   std::to_string(first + 6) + "::bigint)";
            // The order must stay that of the column list and of the casts above; a swap would
            // store values in the wrong column or fail on a cast.
            params.Add(record.gameId)
                .Add(record.playerId)
                .Add(record.channel)
                .Add(record.contentHash)
                .Add(record.body)
                .Add(record.valid)
                .Add(record.receivedAt);
        }
        sql +=
            " ON CONFLICT ON CONSTRAINT event_records_identity DO NOTHING RETURNING game_id, player_id, content_hash";
        // The text depends on how many records are in it, so it is run without being kept as a
        // prepared statement.
        auto inserted = lease->RunOnce(sql, params);
        // Each identity the statement inserted is new at its first place in
        // the records; a second copy in the same statement was skipped.
        std::set<std::tuple<GameId, PlayerId, std::string>> identities;
        for (int row = 0; row < inserted.Rows(); ++row)
            identities.emplace(inserted.Int64(row, 0), inserted.Int64(row, 1), inserted.Text(row, 2));
        for (std::size_t i = begin; i < end; ++i) {
            // Erasing the match gives the flag to the first copy alone. For records A, A, B, all
            // new, the server returns A and B, and the flags become true, false, true. A record
            // stored earlier is not returned, so its flag stays false.
            auto it = identities.find({records[i].gameId, records[i].playerId, records[i].contentHash});
            if (it == identities.end()) continue;
            added[i] = true;
            identities.erase(it);
        }
    }
    // synchronous_commit is on by default: COMMIT returns once the WAL is on disk.
    transaction.Commit();
    return added;
}

// One fixed text covers all filters: a missing game or an empty channel switches its condition
// off, and "NOT $3 OR valid" lets each row through when validOnly is false.
std::int64_t PostgresStorage::CountEvents(std::optional<GameId> game, const std::string& channel, bool validOnly) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT count(*) FROM event_records WHERE ($1::bigint IS NULL OR game_id = $1::bigint) AND "
        "($2::text = '' OR channel = $2::text) AND (NOT $3::bool OR valid)",
        PostgresParams().Add(game).Add(channel).Add(validOnly));
    return rows.Int64(0, 0);
}

void PostgresStorage::ForEachEvent(std::optional<GameId> game, const std::string& channel,
                                   const std::function<void(const EventRecord&)>& visit) {
    // Ids come from a sequence that starts at 1, so 0 lies before the first record.
    std::int64_t after = 0;
    for (;;) {
        std::vector<EventRecord> page;
        // EventRecord has no field for the row id, so the place to go on from is tracked beside
        // the page.
        std::int64_t lastId = after;
        {
            Lease lease(*this);
            auto rows = lease->Run(
                "SELECT id, game_id, player_id, channel, content_hash, body, valid, received_at FROM event_records "
                "WHERE ($1::bigint IS NULL OR game_id = $1::bigint) AND ($2::text = '' OR channel = $2::text) AND "
                "id > $3::bigint ORDER BY id LIMIT " +
                    std::to_string(PAGE_ROWS),
                PostgresParams().Add(game).Add(channel).Add(after));
            for (int i = 0; i < rows.Rows(); ++i) {
                EventRecord record;
                lastId = rows.Int64(i, 0);
                record.gameId = rows.Int64(i, 1);
                record.playerId = rows.Int64(i, 2);
                record.channel = rows.Text(i, 3);
                record.contentHash = rows.Text(i, 4);
                record.body = rows.Text(i, 5);
                record.valid = rows.Bool(i, 6);
                record.receivedAt = rows.Int64(i, 7);
                page.push_back(std::move(record));
            }
        }
        // As in ForEachScore, the connection is back in the pool before the visitor runs.
        for (const EventRecord& record : page) visit(record);
        if (page.size() < static_cast<std::size_t>(PAGE_ROWS)) return;
        after = lastId;
    }
}

// --- remote configuration

std::optional<std::string> PostgresStorage::GetMeta(const std::string& key) {
    Lease lease(*this);
    auto rows = lease->Run("SELECT value FROM server_meta WHERE key = $1::text", PostgresParams().Add(key));
    if (rows.Rows() == 0) return std::nullopt;
    return rows.Text(0, 0);
}

// Returns the value that is stored afterwards. With replace false the first writer wins: if two
// servers offer "a" and "b" for a new key, both get the one that came first, so they agree on it.
std::string PostgresStorage::SetMeta(const std::string& key, const std::string& value, bool replace) {
    {
        // This block gives the connection back before GetMeta asks for one. With a pool of one the
        // call would otherwise wait for itself until the time-out and throw.
        Lease lease(*this);
        lease->Run(replace ? "INSERT INTO server_meta (key, value) VALUES ($1::text, $2::text) "
                             "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value"
                           : "INSERT INTO server_meta (key, value) VALUES ($1::text, $2::text) "
                             "ON CONFLICT (key) DO NOTHING",
                   PostgresParams().Add(key).Add(value));
    }
    // Falls back to the value just offered if the row was removed between the two statements.
    return GetMeta(key).value_or(value);
}

std::map<std::string, std::string> PostgresStorage::GetRemoteConfig(GameId game) {
    Lease lease(*this);
    auto rows =
        lease->Run("SELECT key, value FROM remote_config WHERE game_id = $1::bigint", PostgresParams().Add(game));
    std::map<std::string, std::string> config;
    for (int i = 0; i < rows.Rows(); ++i) config.emplace(rows.Text(i, 0), rows.Text(i, 1));
    return config;
}

void PostgresStorage::SetRemoteConfig(GameId game, const std::string& key, const std::string& value) {
    Lease lease(*this);
    lease->Run(
        "INSERT INTO remote_config (game_id, key, value) VALUES ($1::bigint, $2::text, $3::text) "
        "ON CONFLICT (game_id, key) DO UPDATE SET value = EXCLUDED.value",
        PostgresParams().Add(game).Add(key).Add(value));
}

// True when the key was there; deleting a missing one is no error and gives false.
bool PostgresStorage::DeleteRemoteConfig(GameId game, const std::string& key) {
    Lease lease(*this);
    return lease
               ->Run("DELETE FROM remote_config WHERE game_id = $1::bigint AND key = $2::text",
                     PostgresParams().Add(game).Add(key))
               .Affected() > 0;
}

// --- the player's own data

std::optional<PlayerProfile> PostgresStorage::GetPlayerProfile(GameId game, PlayerId id) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT name, device_id, avatar_url, country_code, advertising_id, device_json, created_at FROM players "
        "WHERE game_id = $1::bigint AND id = $2::bigint",
        PostgresParams().Add(game).Add(id));
    if (rows.Rows() == 0) return std::nullopt;
    // The first four columns fill Player after id and game, in an order of their own that starts
    // at the name and not at the id as in PLAYER_COLUMNS.
    return PlayerProfile{Player{id, game, rows.Text(0, 0), rows.Text(0, 1), rows.Text(0, 2), rows.Text(0, 3)},
                         rows.Text(0, 4), rows.Text(0, 5), rows.Int64(0, 6)};
}

std::vector<PlayerBinding> PostgresStorage::GetPlayerBindings(GameId game, PlayerId id) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT provider, account_id FROM bindings WHERE game_id = $1::bigint AND player_id = $2::bigint "
        "ORDER BY provider, account_id",
        PostgresParams().Add(game).Add(id));
    std::vector<PlayerBinding> bindings;
    for (int i = 0; i < rows.Rows(); ++i) bindings.push_back({rows.Text(i, 0), rows.Text(i, 1)});
    return bindings;
}

std::vector<PlayerScore> PostgresStorage::GetPlayerScores(GameId game, PlayerId id) {
    Lease lease(*this);
    auto rows = lease->Run(
        "SELECT board, bucket, class, score, metadata, reached_at FROM scores WHERE game_id = $1::bigint AND "
        "player_id = $2::bigint ORDER BY board, bucket, class NULLS FIRST",
        PostgresParams().Add(game).Add(id));
    std::vector<PlayerScore> scores;
    for (int i = 0; i < rows.Rows(); ++i) {
        // The class is column 2 and may be NULL, which stays apart from class 0 through the
        // optional.
        ScoreEntry entry{id, rows.OptionalInt32(i, 2), rows.Int64(i, 3), rows.Text(i, 4), rows.Int64(i, 5)};
        scores.push_back({static_cast<std::int32_t>(rows.Int64(i, 0)), rows.Text(i, 1), std::move(entry)});
    }
    return scores;
}

// Visits one page and returns the id to pass as the next afterId; an unchanged id means there was
// nothing more. With records 5, 8 and 9 and limit 2, calls from 0 return 8, then 9, then 9 again.
std::int64_t PostgresStorage::ForPlayerEvents(GameId game, PlayerId id, std::int64_t afterId, std::size_t limit,
                                              const std::function<void(const EventRecord&)>& visit) {
    std::vector<EventRecord> page;
    std::int64_t last = afterId;
    {
        Lease lease(*this);
        auto rows = lease->Run(
            "SELECT id, channel, content_hash, body, valid, received_at FROM event_records WHERE game_id = $1::bigint "
            "AND player_id = $2::bigint AND id > $3::bigint ORDER BY id LIMIT $4::bigint",
            PostgresParams().Add(game).Add(id).Add(afterId).Add(static_cast<std::int64_t>(limit)));
        for (int i = 0; i < rows.Rows(); ++i) {
            last = rows.Int64(i, 0);
            page.push_back(EventRecord{game, id, rows.Text(i, 1), rows.Text(i, 2), rows.Text(i, 3), rows.Bool(i, 4),
                                       rows.Int64(i, 5)});
        }
    }
    // The connection goes back before the caller writes the page out.
    for (const auto& record : page) visit(record);
    return last;
}

std::vector<DeletionRecord> PostgresStorage::ListDeletions() {
    Lease lease(*this);
    // A player erased twice has two records; grouping gives one row with the earliest time, and
    // the list is sorted by that time.
    auto rows =
        lease->Run("SELECT game_id, player_id, MIN(deleted_at) FROM deletions GROUP BY game_id, player_id ORDER BY 3",
                   PostgresParams());
    std::vector<DeletionRecord> deletions;
    for (int i = 0; i < rows.Rows(); ++i) deletions.push_back({rows.Int64(i, 0), rows.Int64(i, 1), rows.Int64(i, 2)});
    return deletions;
}

// Deletes at most limit records received before cutoff, oldest first. Nullopt says that another
// server is at it, while 0 says that nothing old is left. With 2500 old records and limit 1000,
// calls return 1000, 1000 and 500.
std::optional<std::size_t> PostgresStorage::PurgeEventsBefore(std::int64_t cutoff, std::size_t limit) {
    Lease lease(*this);
    Transaction transaction(*lease);
    // The try form answers at once instead of waiting. The lock belongs to the transaction, so
    // commit or rollback frees it and no unlock is needed.
    auto locked = lease->Run("SELECT pg_try_advisory_xact_lock($1::bigint)", PostgresParams().Add(RETENTION_LOCK_KEY));
    if (!locked.Bool(0, 0)) return std::nullopt;
    auto removed = lease->Run(
        "DELETE FROM event_records WHERE id IN (SELECT id FROM event_records WHERE received_at < $1::bigint "
        "ORDER BY received_at LIMIT $2::bigint)",
        PostgresParams().Add(cutoff).Add(static_cast<std::int64_t>(limit)));
    transaction.Commit();
    return static_cast<std::size_t>(removed.Affected());
}

}  // namespace GameServer

namespace GameServer {

namespace {

/// `?` placeholders become `$1`, `$2`, ... (outside quoted text).
std::string NumberPlaceholders(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    bool quoted = false;
    for (char ch : sql) {
        // A quote flips the state, and a doubled quote inside text flips it twice, so the state
        // holds. "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2".
        if (ch == '\'') quoted = !quoted;
        if (ch == '?' && !quoted) out += "$" + std::to_string(next++);
        else out += ch;
    }
    return out;
}

// Offers a leased connection through the SqlRunner interface. It borrows the connection and
// neither opens nor ends a transaction, so it must not outlive the lease it was made from.
class PostgresRunner final : public SqlRunner {
public:
    explicit PostgresRunner(PostgresConnection& leased) : connection(leased) {}

    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override {
        // The numbered text is what the connection prepares and remembers, so repeated queries
        // with the same text reuse one statement.
        PostgresResult result = connection.Run(NumberPlaceholders(sql), Params(params));
        SqlRows rows;
        const int columns = result.Columns();
        for (int c = 0; c < columns; ++c) rows.columns.push_back(result.ColumnName(c));
        for (int r = 0; r < result.Rows(); ++r) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (result.IsNull(r, c)) {
                    row.emplace_back(nullptr);
                    continue;
                }
                // Chosen by the server's type ids, because the text alone does not tell the number
                // 1 from the text "1". A type without a case here arrives as text.
                switch (result.ColumnType(c)) {
                    case 20:  // int8
                    case 21:  // int2
                    case 23:  // int4
                        row.emplace_back(result.Int64(r, c));
                        break;
                    case 16:  // bool
                        // SqlValue has no boolean of its own, so true and false become 1 and 0.
                        row.emplace_back(static_cast<std::int64_t>(result.Bool(r, c) ? 1 : 0));
                        break;
                    case 700:   // float4
                    case 701:   // float8
                    case 1700:  // numeric
                        // numeric becomes a double, which is exact to about 15 digits. This also
                        // applies to sum() over a bigint column, whose type is numeric; cast it to
                        // bigint in the SQL to get an integer.
                        row.emplace_back(std::strtod(result.Text(r, c).c_str(), nullptr));
                        break;
                    default: row.emplace_back(result.Text(r, c));
                }
            }
            rows.rows.push_back(std::move(row));
        }
        return rows;
    }
    std::int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        return connection.Run(NumberPlaceholders(sql), Params(params)).Affected();
    }

private:
    PostgresConnection& connection;

    // Each value takes one position in order, NULLs included, so it meets the "?" with the same
    // place in the text.
    static PostgresParams Params(const std::vector<SqlValue>& values) {
        PostgresParams params;
        for (const SqlValue& value : values) {
            if (const auto* n = std::get_if<std::int64_t>(&value)) params.Add(*n);
            else if (const auto* d = std::get_if<double>(&value)) {
                // 17 significant digits bring a double back unchanged. The longest such text, like
                // "-1.2345678901234567e-308", has 24 characters and fits.
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", *d);
                params.Add(std::string(text));
            } else if (const auto* s = std::get_if<std::string>(&value)) params.Add(*s);
            else params.AddNull();
        }
        return params;
    }
};

}  // namespace

// Runs one statement in its own implicit transaction; statements that must see or change the same
// state belong in InTransaction.
SqlRows PostgresStorage::Query(const std::string& sql, const std::vector<SqlValue>& params) {
    Lease lease(*this);
    return PostgresRunner(*lease).Query(sql, params);
}

// Commits when work returns; when it throws, the transaction rolls back and the exception goes on
// to the caller. Work has to use the runner it gets: methods of this storage take another
// connection, stay outside the transaction and do not see its uncommitted rows.
void PostgresStorage::InTransaction(const std::function<void(SqlRunner&)>& work) {
    // The work can write any table, so a change is counted without looking at what it did, even if
    // it only read.
    OwnChange change(*this);
    Lease lease(*this);
    Transaction transaction(*lease);
    PostgresRunner runner(*lease);
    work(runner);
    transaction.Commit();
}

}  // namespace GameServer
