#pragma once
#include <cstdint>
#include <optional>

#include "server/storage/BindingStore.h"
#include "server/storage/ConfigStore.h"
#include "server/storage/EventStore.h"
#include "server/storage/PlayerStore.h"
#include "server/storage/PrivacyStore.h"
#include "server/storage/ScoreStore.h"
#include "server/storage/SqlAccess.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Everything the server persists: one store per aggregate, and the
/// database's life (schema, health, change stamp). Code that needs one
/// aggregate takes that store only. Implementations are thread-safe: every
/// method may be called from several request threads at once. Every method
/// that writes is atomic (one transaction). Text reaches the database only as
/// bound parameters, never spliced into SQL.
class Storage : public PlayerStore,
                public ScoreStore,
                public BindingStore,
                public EventStore,
                public ConfigStore,
                public PrivacyStore,
                public SqlAccess {
public:
    ~Storage() override = default;

    /// Applies the pending schema migrations in order, under a lock that keeps
    /// two servers starting together from both applying them.
    virtual void Migrate() = 0;
    virtual MigrationStatus GetMigrationStatus() = 0;
    /// A cheap round trip, for /readyz.
    virtual bool Ping() = 0;
    /// A value that grows whenever anyone commits to the database (this
    /// process and any other), so what was read before may be stale; empty
    /// when the storage cannot tell cheaply, and then nothing may be kept
    /// beside it.
    virtual std::optional<std::uint64_t> ChangeStamp() { return std::nullopt; }

    /// Waits for a pooled database connection: how many, and their seconds in all.
    struct PoolWaits {
        std::int64_t count = 0;
        double seconds = 0;
    };
    /// Nothing for a storage without a connection pool.
    virtual std::optional<PoolWaits> ConnectionPoolWaits() const { return std::nullopt; }
    /// Facts about the server kept with the data (the secret key's fingerprint).
    virtual std::optional<std::string> GetMeta(const std::string& key) = 0;
    /// Stores `value` unless a value is stored and `replace` is false; returns what is stored afterwards.
    virtual std::string SetMeta(const std::string& key, const std::string& value, bool replace) = 0;
};

}  // namespace GameServer
