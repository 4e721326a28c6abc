#pragma once
#include "server/storage/SqlAccess.h"

namespace GameServer {

/// The index the leaderboard panels rank with: each list's entries in rank
/// order (score descending, reachedAt, player id), so a list's top, a
/// player's rank and each bucket's winner are index walks, never a sort of
/// the list. Made when missing (IF NOT EXISTS, so a schema step that makes
/// the same index later finds it in place).
class PlayerPanelIndexes {
public:
    static constexpr const char* SCORES_RANK = "scores_rank";

    /// Makes the index when the database lacks it; a cheap catalog read when
    /// it has it. Building it on a large table takes a while, once.
    static void Ensure(SqlAccess& sql);
};

}  // namespace GameServer
