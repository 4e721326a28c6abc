#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace GameServer {

/// A score row as the seed writes it.
struct SeedScore {
    PlayerId player = 0;
    std::int32_t board = 0;
    std::string bucket;
    std::optional<std::int32_t> clazz;
    std::int64_t score = 0;
    std::int64_t reachedAtMicros = 0;
};

/// An account bound to a player, with the login token's hash.
struct SeedBinding {
    PlayerId player = 0;
    std::string provider;
    std::string accountId;
    std::string loginTokenHash;
};

/// Writes a synthetic fixture in large batches: a few thousand rows per
/// transaction, many rows per statement (one call per row would take far
/// longer than the data is worth). Event records go through the event
/// store itself, so whatever the storage does on ingestion happens to them.
class SeedWriter {
public:
    static constexpr std::size_t ROWS_PER_TRANSACTION = 4000;

    /// `eventWriters` transactions of event records run at once, each
    /// player's records all in one of them (a database with one writer,
    /// SQLite, gains nothing from more than one).
    SeedWriter(Storage& storage, GameId game, unsigned eventWriters = 1)
        : storage(storage), game(game), eventWriters(eventWriters ? eventWriters : 1) {}

    /// Inserts the players (with their country; not their secret) and returns their ids, in order.
    std::vector<PlayerId> AddPlayers(const std::vector<NewPlayer>& players, const std::vector<std::string>& countries);
    void AddSecrets(const std::vector<PlayerId>& players, const std::vector<std::string>& secretHashes);
    void AddScores(const std::vector<SeedScore>& scores);
    void AddBindings(const std::vector<SeedBinding>& bindings);
    /// Stores the records, ROWS_PER_TRANSACTION per call; returns how many
    /// were new. A batch that fails is tried again (storing is idempotent:
    /// a record already stored is not stored twice), so transactions that
    /// run at once and meet in a deadlock still all land; after such a
    /// failure the writer stays with one transaction at a time.
    std::size_t AddEvents(const std::vector<EventRecord>& records);

private:
    Storage& storage;
    GameId game;
    unsigned eventWriters;
    bool contended = false;  ///< a batch failed once: one event writer from then on
};

}  // namespace GameServer
