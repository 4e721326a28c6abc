#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "server/storage/Storage.h"

namespace GameServer {

/// Opens the storage a URL names:
///   "sqlite:PATH" (or a bare path ending in .sqlite/.db) - SqliteStorage;
///   "postgresql://..." or "postgres://..." - PostgresStorage (libpq).
/// An empty URL means "sqlite:" + dataDir/gameserver.sqlite.
/// Throws std::invalid_argument for an unknown scheme, StorageError when the
/// database cannot be opened.
std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataDir);

/// What a shared storage may hold and wait for (PostgreSQL; SQLite ignores it).
struct StorageLimits {
    std::size_t pool = 16;
    int connectSeconds = 5;
    int statementMs = 5000;
    int lockMs = 2000;
};
std::unique_ptr<Storage> OpenStorage(const std::string& url, const std::filesystem::path& dataDir,
                                     const StorageLimits& limits);

/// True when the URL names a PostgreSQL database.
bool IsPostgresUrl(const std::string& url);

}  // namespace GameServer
