#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "server/rank/RankIndex.h"

namespace GameServer {

/// A treap of RankMember ordered best first, each node knowing its subtree
/// size: insert, erase, rank and select in O(log n) expected. Not thread-safe.
class OrderStatisticTree {
public:
    OrderStatisticTree();
    ~OrderStatisticTree();
    OrderStatisticTree(const OrderStatisticTree&) = delete;
    OrderStatisticTree& operator=(const OrderStatisticTree&) = delete;

    /// Replaces every member at once (a later member of the same player wins,
    /// as with Upsert one by one). The nodes are laid out in rank order in one
    /// block, so a walk over neighbours reads neighbouring memory.
    void Assign(std::vector<RankMember> members);
    void Upsert(const RankMember& member);
    void Remove(std::int64_t playerId);
    std::optional<std::int64_t> Rank(std::int64_t playerId) const;
    std::vector<RankMember> Range(std::int64_t start, std::int64_t count) const;
    std::int64_t Size() const { return static_cast<std::int64_t>(members.size()); }
    void Clear();

    /// True when `a` ranks before `b`.
    static bool Before(const RankMember& a, const RankMember& b);

private:
    struct Node;
    Node* root = nullptr;
    std::unordered_map<std::int64_t, RankMember> members;
    std::mt19937_64 random;
    /// Nodes made by Assign, in rank order; freed together, never one by one.
    struct BlockFree {
        void operator()(Node* nodes) const;
    };
    std::unique_ptr<Node, BlockFree> block;
    std::size_t blockSize = 0;

    void Free(Node* node);
    static Node* AllocateBlock(std::size_t count);

    static std::int64_t SizeOf(const Node* node);
    static void Update(Node* node);
    static void Split(Node* node, const RankMember& key, Node*& left, Node*& right);
    static Node* Merge(Node* left, Node* right);
    void Destroy(Node* node);
    void Insert(const RankMember& member);
    void Erase(const RankMember& member);
};

}  // namespace GameServer
