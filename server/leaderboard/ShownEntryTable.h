#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "server/leaderboard/ShownRow.h"

namespace GameServer {

/// The shown-entry cache's table: open addressing with linear probing, keys
/// and values in one flat array, so a look-up is one probe into one cache
/// line in the common case, and a fetch can prefetch all its slots before it
/// reads any. Erasing shifts the following entries back (no tombstones).
/// Not thread-safe: the owner locks.
class ShownEntryTable {
public:
    using Clock = std::chrono::steady_clock;
    struct Key {
        GameId game = 0;
        PlayerId id = 0;
        std::uint32_t list = 0;  ///< the list by its number in the owner's numbering
        bool operator==(const Key&) const = default;
    };
    struct Value {
        SharedShownRow row;  ///< shared and immutable: a hit hands it out uncopied
        Clock::time_point expires;
    };

    ShownEntryTable();

    /// The slot a probe for `key` starts at, for Prefetch and Find.
    std::size_t Home(const Key& key) const;
    void Prefetch(std::size_t home) const;
    /// The value kept for `key`, or null; `home` is Home(key).
    const Value* Find(const Key& key, std::size_t home) const;
    const Value* Find(const Key& key) const { return Find(key, Home(key)); }
    /// True when the key was new. The value's row is never null.
    bool InsertOrAssign(const Key& key, Value value);
    void Erase(const Key& key);
    void Clear();
    std::size_t Size() const { return count; }

private:
    struct Slot {
        Key key;
        Value value;  ///< a null row marks a free slot
    };
    static constexpr std::size_t INITIAL_SLOTS = 1024;
    std::vector<Slot> slots;
    std::size_t mask = 0;
    unsigned shift = 0;
    std::size_t count = 0;

    void Reset(std::size_t capacity);
    void Grow();
    std::size_t Place(const Key& key) const;
};

}  // namespace GameServer
