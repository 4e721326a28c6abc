/*
 * A hash table in one flat array, with linear probing and a null row marking a free slot.
 * Inserting keeps it at most half full, so a probe always meets a free slot and ends. Home and
 * Prefetch let a caller start loading many slots before calling Find; a home index is good only
 * until the table is resized.
 */
#include "server/leaderboard/ShownEntryTable.h"

#include <bit>
#include <utility>

namespace GameServer {

ShownEntryTable::ShownEntryTable() { Reset(INITIAL_SLOTS); }

void ShownEntryTable::Reset(std::size_t capacity) {
    slots.clear();
    slots.shrink_to_fit();
    slots.resize(capacity);
    mask = capacity - 1;
    // The capacity must be a power of two above 1. For 1024 the mask is 1023 and the shift 54,
    // which leaves a 10-bit index.
    shift = static_cast<unsigned>(64 - std::countr_zero(capacity));
    count = 0;
}

std::size_t ShownEntryTable::Place(const Key& key) const {
    std::uint64_t h = static_cast<std::uint64_t>(key.id) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(key.game) << 32 | key.list) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    // The top bits of a multiplied hash are its best mixed ones.
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> shift);
}

std::size_t ShownEntryTable::Home(const Key& key) const { return Place(key); }

void ShownEntryTable::Prefetch(std::size_t home) const { __builtin_prefetch(&slots[home]); }

const ShownEntryTable::Value* ShownEntryTable::Find(const Key& key, std::size_t home) const {
    for (std::size_t i = home;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (!slot.value.row) return nullptr;
        if (slot.key == key) return &slot.value;
    }
}

bool ShownEntryTable::InsertOrAssign(const Key& key, Value value) {
    // With 1024 slots the 512th entry still fits and the next call doubles the table, even if it
    // only replaces a value.
    if ((count + 1) * 2 > slots.size()) Grow();
    for (std::size_t i = Place(key);; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (!slot.value.row) {
            slot.key = key;
            slot.value = std::move(value);
            ++count;
            return true;
        }
        if (slot.key == key) {
            slot.value = std::move(value);
            return false;
        }
    }
}

void ShownEntryTable::Erase(const Key& key) {
    std::size_t i = Place(key);
    for (;; i = (i + 1) & mask) {
        if (!slots[i].value.row) return;
        if (slots[i].key == key) break;
    }
    // Backward shift: move later entries of the run into the hole when
    // their home does not lie between the hole and their slot.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask; slots[j].value.row; j = (j + 1) & mask) {
        std::size_t home = Place(slots[j].key);
        // The second case is for runs that wrap past the end. With the hole at 1022 and an entry
        // in slot 1, a home of 1023 stays, while a home of 1022 moves, since a probe from there
        // would stop at the hole.
        bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        slots[hole] = std::move(slots[j]);
        hole = j;
    }
    slots[hole] = Slot{};
    --count;
}

void ShownEntryTable::Clear() {
    // Back to a small table: a cleared cache refills from few entries.
    Reset(INITIAL_SLOTS);
}

void ShownEntryTable::Grow() {
    std::vector<Slot> old = std::move(slots);
    // Reset sets the count to 0 and changes the shift, so each entry is placed and counted anew.
    Reset(old.size() * 2);
    for (auto& slot : old) {
        if (!slot.value.row) continue;
        for (std::size_t i = Place(slot.key);; i = (i + 1) & mask) {
            if (!slots[i].value.row) {
                slots[i] = std::move(slot);
                ++count;
                break;
            }
        }
    }
}

}  // namespace GameServer
