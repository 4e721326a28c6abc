#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// One row a fetch shows: a list entry with its player's display data.
/// Shared and immutable once kept, so a cache hit hands it out uncopied.
struct ShownRow {
    ShownRow(ScoreEntry entry, Player player) : entry(std::move(entry)), player(std::move(player)) {}

    ScoreEntry entry;
    Player player;

    /// Room for the answer's text of this row, split where its rank goes,
    /// written once by whoever first writes the row out (under `once`), so
    /// later fetches of a kept row copy text instead of formatting it. The
    /// row's own data never changes, so neither does the text.
    struct Text {
        std::once_flag once;
        std::string text;  ///< empty when the row could not be written
        std::size_t rankAt = 0;
    };
    mutable Text shown;
};
using SharedShownRow = std::shared_ptr<const ShownRow>;

}  // namespace GameServer
