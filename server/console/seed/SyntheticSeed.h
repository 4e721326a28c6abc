#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "server/storage/Storage.h"

namespace GameServer {

struct SyntheticSeedOptions {
    std::int64_t players = 1000;
    int days = 30;
    std::uint64_t seed = 1;
    std::int64_t startSeconds = 0;  ///< the first day's UTC midnight
    /// Threads that build the records while the storage writes (0: up to 4).
    unsigned threads = 0;
    /// Event transactions at once on a database that takes several writers (PostgreSQL).
    unsigned eventWriters = 3;
};

struct SyntheticSeedSummary {
    std::int64_t players = 0;
    std::int64_t levelRecords = 0;
    std::int64_t adRecords = 0;
    std::int64_t scores = 0;
    std::int64_t bindings = 0;
    double seconds = 0;
};

/// Fills a game with synthetic players: registrations over the days, play
/// spread like a casual game's (most stop in the first levels, a long tail
/// goes far), return chances that decay, sessions with their gameplay and
/// ad records, leaderboard scores and a few bound accounts. The same
/// options give the same data (player ids aside, which the database hands
/// out). Players are added to whatever the game already holds.
class SyntheticSeed {
public:
    /// Progress lines go to `progress` (may be empty).
    static SyntheticSeedSummary Run(Storage& storage, const Game& game, const SyntheticSeedOptions& options,
                                    const std::function<void(const std::string&)>& progress = {});
};

}  // namespace GameServer
