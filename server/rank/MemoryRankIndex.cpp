/*
 * Answers rank queries from memory by finding the list's tree in a map and passing the call on to
 * it. One mutex guards both the map and the trees, which do no locking themselves: queries take it
 * shared, changes take it exclusively. Load and Upsert create a missing list, while the other
 * calls treat it as empty.
 */
#include "server/rank/MemoryRankIndex.h"

#include <algorithm>

#include "server/rank/OrderStatisticTree.h"

namespace GameServer {

// Defined here, where OrderStatisticTree is complete; the header only declares it, and unique_ptr
// needs the full type to delete a tree.
MemoryRankIndex::MemoryRankIndex() = default;
MemoryRankIndex::~MemoryRankIndex() = default;

// The caller must hold the mutex exclusively, because an unknown name adds an entry to the map.
OrderStatisticTree& MemoryRankIndex::ListLocked(const std::string& list) {
    auto& tree = lists[list];
    if (!tree) tree = std::make_unique<OrderStatisticTree>();
    return *tree;
}

bool MemoryRankIndex::IsLoaded(const std::string& list) {
    std::shared_lock lock(mutex);
    return lists.contains(list);
}

void MemoryRankIndex::Load(const std::string& list, const std::vector<RankMember>& members) {
    std::unique_lock lock(mutex);
    ListLocked(list).Assign(members);
}

void MemoryRankIndex::Upsert(const std::string& list, const RankMember& member) {
    std::unique_lock lock(mutex);
    ListLocked(list).Upsert(member);
}

void MemoryRankIndex::Remove(const std::string& list, std::int64_t playerId) {
    std::unique_lock lock(mutex);
    auto it = lists.find(list);
    if (it != lists.end()) it->second->Remove(playerId);
}

std::optional<std::int64_t> MemoryRankIndex::Rank(const std::string& list, std::int64_t playerId) {
    std::shared_lock lock(mutex);
    auto it = lists.find(list);
    if (it == lists.end()) return std::nullopt;
    return it->second->Rank(playerId);
}

std::vector<RankMember> MemoryRankIndex::Range(const std::string& list, std::int64_t start, std::int64_t count) {
    std::shared_lock lock(mutex);
    auto it = lists.find(list);
    if (it == lists.end()) return {};
    return it->second->Range(start, count);
}

RankWindow MemoryRankIndex::Window(const std::string& list, std::int64_t playerId, std::int64_t above,
                                   std::int64_t count) {
    // Rank and range are read under one lock, so no update can shift positions between them. With
    // above = 3, rank 7 starts at 4 and rank 1 at 0.
    RankWindow window;
    std::shared_lock lock(mutex);
    auto it = lists.find(list);
    if (it == lists.end()) return window;
    if (playerId >= 0) {
        if (auto rank = it->second->Rank(playerId)) window.start = std::max<std::int64_t>(0, *rank - above);
    }
    window.members = it->second->Range(window.start, count);
    return window;
}

std::int64_t MemoryRankIndex::Size(const std::string& list) {
    std::shared_lock lock(mutex);
    auto it = lists.find(list);
    return it == lists.end() ? 0 : it->second->Size();
}

}  // namespace GameServer
