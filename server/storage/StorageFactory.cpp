/*
 * Picks the storage backend from a URL. OpenStorage tests the forms in turn: an empty URL means a
 * default file under the data directory, "sqlite:" names a file, and a PostgreSQL URL is accepted
 * only in builds with libpq. Both SQLite routes first run RefuseLostSqliteFile, so a damaged file
 * stops the start with StorageError before SqliteStorage touches it. A URL that fits no form, or
 * names a backend left out of the build, throws std::invalid_argument.
 */
#include "server/storage/StorageFactory.h"

#include <sqlite3.h>

#include <stdexcept>

#include "server/storage/SqliteStorage.h"
#ifdef GAMESERVER_WITH_POSTGRES
#include "server/storage/PostgresStorage.h"
#endif

namespace GameServer {

// The match is case-sensitive and looks at the prefix alone; OpenStorage uses the same test, so
// both agree on what counts as PostgreSQL.
bool IsPostgresUrl(const std::string& url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

namespace {

/// Refuses a SQLite file that lost its data: empty or missing while its
/// write-ahead log holds pages, or failing SQLite's quick check. Starting on
/// it would answer every player as unknown.
void RefuseLostSqliteFile(const std::filesystem::path& file) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    // Must be computed before the next file_size call, which reuses `error` and overwrites the
    // outcome for the main file.
    bool empty = error || size == 0;
    auto walSize = std::filesystem::file_size(file.string() + "-wal", error);
    if (empty && !error && walSize > 0)
        throw StorageError("the SQLite file " + file.string() + " is empty or missing but its write-ahead log " +
                           file.string() + "-wal holds data: restore the file from a backup (see docs/server.md)");
    // No file and no log data is a normal first start. A missing file beside a 4096-byte log has
    // already thrown above.
    if (empty) return;
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        // The argument 1 stops the check at the first problem, and a healthy database yields the
        // single row "ok".
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(check, 0);
            // Copies the text, because SQLite's buffer is gone once the statement is finalized.
            verdict = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(check);
    }
    // SQLite can hand back a handle even when opening fails, so it is closed on both paths;
    // closing null does nothing.
    sqlite3_close(db);
    if (verdict != "ok")
        throw StorageError("the SQLite file " + file.string() + " fails its quick check (" + verdict +
                           "): restore it from a backup");
}

}  // namespace

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataDir) {
    return OpenStorage(url, dataDir, StorageLimits{});
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataDir,
                                     const StorageLimits& limits) {
    if (url.empty()) {
        std::filesystem::create_directories(dataDir);
        RefuseLostSqliteFile(dataDir / "gameserver.sqlite");
        return std::make_unique<SqliteStorage>(dataDir / "gameserver.sqlite");
    }
    if (url.starts_with("sqlite:")) {
        std::string path = url.substr(7);
        if (path.starts_with("//")) path = path.substr(2);  // sqlite:///abs/path
        if (path.empty()) throw std::invalid_argument("storage URL names no SQLite file: " + url);
        RefuseLostSqliteFile(path);
        return std::make_unique<SqliteStorage>(path);
    }
    if (IsPostgresUrl(url)) {
#ifdef GAMESERVER_WITH_POSTGRES
        // Hook for the PostgreSQL storage: the connection string goes to libpq as is.
        return std::make_unique<PostgresStorage>(
            url, limits.pool, PostgresTimeouts{limits.connectSeconds, limits.statementMs, limits.lockMs});
#else
        (void)limits;
        throw std::invalid_argument("this gameserver was built without PostgreSQL support (libpq)");
#endif
    }
    throw std::invalid_argument("unknown storage URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace GameServer
