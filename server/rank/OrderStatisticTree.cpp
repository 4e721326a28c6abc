#include "server/rank/OrderStatisticTree.h"

#include <algorithm>
#include <array>
#include <functional>
#include <stack>

#include <sys/mman.h>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace GameServer {

// One cache line each: a lookup walking down misses once per level, not twice.
struct alignas(64) OrderStatisticTree::Node {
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

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

}  // namespace

OrderStatisticTree::Node* OrderStatisticTree::AllocateBlock(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<Node>, "a block is freed without destructors");
    // A walk down a big list misses the cache once per level; on huge pages
    // it does not miss the TLB as well. The hint is only a hint: without
    // transparent huge pages the block is ordinary memory.
    // Lists smaller than a huge page (most country and class lists) stay
    // in ordinary memory, rounded to a node only.
    std::size_t bytes = count * sizeof(Node);
    bool huge = bytes >= HUGE_PAGE;
    std::size_t unit = huge ? HUGE_PAGE : alignof(Node);
    bytes = (bytes + unit - 1) / unit * unit;
    void* memory = std::aligned_alloc(unit, bytes);
    if (!memory) throw std::bad_alloc();
    if (huge) ::madvise(memory, bytes, MADV_HUGEPAGE);
    Node* nodes = static_cast<Node*>(memory);
    for (std::size_t i = 0; i < count; ++i) new (nodes + i) Node{};
    return nodes;
}

void OrderStatisticTree::BlockFree::operator()(Node* nodes) const { std::free(nodes); }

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
        Free(current);
    }
}

void OrderStatisticTree::Free(Node* node) {
    std::less<const Node*> before;
    bool inBlock = block && !before(node, block.get()) && before(node, block.get() + blockSize);
    if (!inBlock) delete node;
}

void OrderStatisticTree::Clear() {
    Destroy(root);
    root = nullptr;
    block.reset();
    blockSize = 0;
    members.clear();
}

void OrderStatisticTree::Assign(std::vector<RankMember> list) {
    Clear();
    members.reserve(list.size());
    for (const auto& member : list) members.insert_or_assign(member.playerId, member);
    list.clear();
    list.reserve(members.size());
    for (const auto& [id, member] : members) list.push_back(member);
    std::sort(list.begin(), list.end(), Before);
    std::size_t n = list.size();
    if (n == 0) return;
    block.reset(AllocateBlock(n));
    blockSize = n;
    for (std::size_t i = 0; i < n; ++i) block.get()[i].member = list[i];
    // A balanced tree over the sorted block; random priorities, highest
    // first, handed out breadth first, so every parent outranks its children
    // and later inserts and removals work on a treap as usual.
    std::vector<std::uint64_t> priorities(n);
    for (auto& priority : priorities) priority = random();
    std::sort(priorities.begin(), priorities.end(), std::greater<>());
    struct Span {
        std::size_t begin, end;  // [begin, end) of the block
        Node** link;
    };
    std::vector<Span> queue;
    queue.reserve(n);
    queue.push_back(Span{0, n, &root});
    std::size_t next = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        Span span = queue[head];
        std::size_t middle = span.begin + (span.end - span.begin) / 2;
        Node* node = block.get() + middle;
        *span.link = node;
        node->priority = priorities[next++];
        node->size = static_cast<std::int64_t>(span.end - span.begin);
        node->leftSize = static_cast<std::int64_t>(middle - span.begin);
        node->left = node->right = nullptr;
        if (span.begin < middle) queue.push_back(Span{span.begin, middle, &node->left});
        if (middle + 1 < span.end) queue.push_back(Span{middle + 1, span.end, &node->right});
    }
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
        Free(node);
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
