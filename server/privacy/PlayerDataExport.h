#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "server/storage/PrivacyStore.h"

namespace GameServer {

/// Everything the server holds about one player as one JSON document:
/// profile and device facts, bound accounts (never tokens), every score by
/// board, scope, period and class, the console's roll-up rows of the player,
/// and every event record. Written to the
/// sink piece by piece, the event records a page at a time, so a long history
/// costs one page of memory. The same document answers the player's own
/// request and the operator tool's.
class PlayerDataExport {
public:
    /// Receives the document in order; each call is a whole number of JSON tokens.
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t EVENT_PAGE = 500;

    /// False, with nothing written, when the game has no such player.
    static bool Write(PrivacyStore& store, const Game& game, PlayerId player, std::int64_t now, const Sink& sink);
};

}  // namespace GameServer
