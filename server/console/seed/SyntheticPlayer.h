#pragma once
#include <cstdint>
#include <string>

#include "server/console/seed/SeedRandom.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Who a synthetic player is: what their registration sent, where they
/// are, and the traits their play is drawn from.
struct SyntheticPlayer {
    NewPlayer registration;
    std::string countryCode;
    int countryTier = 3;                ///< 1: the richest ad markets, 3: the cheapest
    int registerDay = 0;                ///< days after the fixture's first day
    std::int64_t registerAt = 0;        ///< seconds since 1970 UTC
    double engagement = 0;              ///< 0..1: how much and how long they play
    double skill = 0;                   ///< 0..1: how rarely a level stops them
    std::int64_t clockSkewSeconds = 0;  ///< a device clock set wrong (rare)

    /// A player drawn from `random`, registering within the fixture that
    /// starts at `startSeconds` (a UTC midnight) and lasts `days` days.
    static SyntheticPlayer Make(SeedRandom& random, std::int64_t startSeconds, int days);
};

}  // namespace GameServer
