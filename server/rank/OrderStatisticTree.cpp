#include "server/rank/OrderStatisticTree.h"

#include <array>
#include <stack>

namespace GameServer {

struct OrderStatisticTree::Node {
    RankMember member;
    std::uint64_t priority = 0;
    std::int64_t size = 1;
    /// SizeOf(left), kept beside size: a lookup walking down reads one node
    /// per level, not its left child too (on a big list, each is a cache miss).
    std::int64_t leftSize = 0;
    Node* left = nullptr;
    Node* right = nullptr;
};

namespace {

/// The in-order walk's stack of pending nodes.
class SmallStack {
public:
    void Push(const void* node) {
        if (size < INLINE) {
            inlineNodes[size] = node;
        } else {
            overflow.push_back(node);
        }
        ++size;
    }
    const void* Pop() {
        --size;
        if (size < INLINE) return inlineNodes[size];
        const void* node = overflow.back();
        overflow.pop_back();
        return node;
    }
    bool Empty() const { return size == 0; }

private:
    static constexpr std::size_t INLINE = 128;
    std::array<const void*, INLINE> inlineNodes;
    std::vector<const void*> overflow;
    std::size_t size = 0;
};

}  // namespace

OrderStatisticTree::OrderStatisticTree() : random(0x5eed) {}

OrderStatisticTree::~OrderStatisticTree() { Destroy(root); }

void OrderStatisticTree::Destroy(Node* node) {
    // Iterative: a degenerate tree must not overflow the stack.
    std::stack<Node*> pending;
    if (node) pending.push(node);
    while (!pending.empty()) {
        Node* current = pending.top();
        pending.pop();
        if (current->left) pending.push(current->left);
        if (current->right) pending.push(current->right);
        delete current;
    }
}

void OrderStatisticTree::Clear() {
    Destroy(root);
    root = nullptr;
    members.clear();
}

bool OrderStatisticTree::Before(const RankMember& a, const RankMember& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.reachedAt != b.reachedAt) return a.reachedAt < b.reachedAt;
    return a.playerId < b.playerId;
}

std::int64_t OrderStatisticTree::SizeOf(const Node* node) { return node ? node->size : 0; }

void OrderStatisticTree::Update(Node* node) {
    node->leftSize = SizeOf(node->left);
    node->size = 1 + node->leftSize + SizeOf(node->right);
}

// left: members before key; right: key and after.
void OrderStatisticTree::Split(Node* node, const RankMember& key, Node*& left, Node*& right) {
    if (!node) {
        left = right = nullptr;
        return;
    }
    if (Before(node->member, key)) {
        Split(node->right, key, node->right, right);
        left = node;
    } else {
        Split(node->left, key, left, node->left);
        right = node;
    }
    Update(node);
}

OrderStatisticTree::Node* OrderStatisticTree::Merge(Node* left, Node* right) {
    if (!left) return right;
    if (!right) return left;
    if (left->priority > right->priority) {
        left->right = Merge(left->right, right);
        Update(left);
        return left;
    }
    right->left = Merge(left, right->left);
    Update(right);
    return right;
}

void OrderStatisticTree::Insert(const RankMember& member) {
    Node* node = new Node{member, random(), 1, 0, nullptr, nullptr};
    Node* left = nullptr;
    Node* right = nullptr;
    Split(root, member, left, right);
    root = Merge(Merge(left, node), right);
}

void OrderStatisticTree::Erase(const RankMember& member) {
    Node* left = nullptr;
    Node* rest = nullptr;
    Split(root, member, left, rest);
    // rest starts with the member itself: its leftmost node.
    Node* parent = nullptr;
    Node* node = rest;
    while (node && node->left) {
        parent = node;
        node = node->left;
    }
    if (node) {
        if (parent) {
            parent->left = node->right;
            // Sizes on the path down to the removed node shrink by one.
            for (Node* walk = rest; walk != parent; walk = walk->left) {
                walk->size -= 1;
                walk->leftSize -= 1;
            }
            parent->size -= 1;
            parent->leftSize -= 1;
        } else {
            rest = node->right;
        }
        delete node;
    }
    root = Merge(left, rest);
}

void OrderStatisticTree::Upsert(const RankMember& member) {
    auto it = members.find(member.playerId);
    if (it != members.end()) {
        if (it->second.score == member.score && it->second.reachedAt == member.reachedAt) return;
        Erase(it->second);
        it->second = member;
    } else {
        members.emplace(member.playerId, member);
    }
    Insert(member);
}

void OrderStatisticTree::Remove(std::int64_t playerId) {
    auto it = members.find(playerId);
    if (it == members.end()) return;
    Erase(it->second);
    members.erase(it);
}

std::optional<std::int64_t> OrderStatisticTree::Rank(std::int64_t playerId) const {
    auto it = members.find(playerId);
    if (it == members.end()) return std::nullopt;
    const RankMember& key = it->second;
    std::int64_t rank = 0;
    const Node* node = root;
    while (node) {
        if (Before(node->member, key)) {
            rank += node->leftSize + 1;
            node = node->right;
        } else if (Before(key, node->member)) {
            node = node->left;
        } else {
            return rank + node->leftSize;
        }
    }
    return std::nullopt;
}

std::vector<RankMember> OrderStatisticTree::Range(std::int64_t start, std::int64_t count) const {
    std::vector<RankMember> out;
    if (start < 0) start = 0;
    if (count <= 0 || start >= Size()) return out;
    out.reserve(static_cast<std::size_t>(count));
    // In-order walk from the start position, with an explicit stack of the
    // nodes still to visit.
    // A treap's depth stays near 2 ln n: the stack lives in place, and
    // grows on the heap only past that (never seen in practice).
    SmallStack stack;
    const Node* node = root;
    std::int64_t skip = start;
    while (node) {
        std::int64_t leftSize = node->leftSize;
        if (skip < leftSize) {
            stack.Push(node);
            node = node->left;
        } else if (skip == leftSize) {
            stack.Push(node);
            break;
        } else {
            skip -= leftSize + 1;
            node = node->right;
        }
    }
    while (!stack.Empty() && static_cast<std::int64_t>(out.size()) < count) {
        const Node* current = static_cast<const Node*>(stack.Pop());
        out.push_back(current->member);
        for (const Node* walk = current->right; walk; walk = walk->left) stack.Push(walk);
    }
    return out;
}

}  // namespace GameServer
