/*
 * Picks the storage backend from the prefix of the URL, falling through from the empty URL to
 * SQLite, then PostgreSQL, and throwing for the rest. The caller owns the storage it gets back.
 */
#include "server/storage/StorageFactory.h"

#include <stdexcept>

#include "server/storage/SqliteStorage.h"
#ifdef GAMESERVER_WITH_POSTGRES
#include "server/storage/PostgresStorage.h"
#endif

namespace GameServer {

bool IsPostgresUrl(const std::string& url) {
    return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataDir) {
    if (url.empty()) {
        // SQLite creates a missing file but not a missing directory, so the directory has to exist
        // first.
        std::filesystem::create_directories(dataDir);
        return std::make_unique<SqliteStorage>(dataDir / "gameserver.sqlite");
    }
    if (url.starts_with("sqlite:")) {
        std::string path = url.substr(7);
        if (path.starts_with("//")) path = path.substr(2);  // sqlite:///abs/path
        if (path.empty()) throw std::invalid_argument("storage URL names no SQLite file: " + url);
        return std::make_unique<SqliteStorage>(path);
    }
    if (IsPostgresUrl(url)) {
#ifdef GAMESERVER_WITH_POSTGRES
        // Hook for the PostgreSQL storage: the connection string goes to libpq as is.
        return std::make_unique<PostgresStorage>(url);
#else
        throw std::invalid_argument("this gameserver was built without PostgreSQL support (libpq)");
#endif
    }
    throw std::invalid_argument("unknown storage URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace GameServer
