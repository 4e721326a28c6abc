#pragma once
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/rank/RankIndex.h"

namespace GameServer {

class OrderStatisticTree;

/// The single-server rank index: one order-statistic tree (a treap with
/// subtree sizes) per list, rebuilt from storage when the server starts.
class MemoryRankIndex final : public RankIndex {
public:
    MemoryRankIndex();
    ~MemoryRankIndex() override;

    bool IsLoaded(const std::string& list) override;
    void Load(const std::string& list, const std::vector<RankMember>& members) override;
    void Upsert(const std::string& list, const RankMember& member) override;
    void Remove(const std::string& list, std::int64_t playerId) override;
    std::optional<std::int64_t> Rank(const std::string& list, std::int64_t playerId) override;
    std::vector<RankMember> Range(const std::string& list, std::int64_t start, std::int64_t count) override;
    RankWindow Window(const std::string& list, std::int64_t playerId, std::int64_t above, std::int64_t count) override;
    std::int64_t Size(const std::string& list) override;
    bool Ping() override { return true; }

private:
    std::shared_mutex mutex;  ///< lookups share it; loads and updates take it alone
    std::unordered_map<std::string, std::unique_ptr<OrderStatisticTree>> lists;
    OrderStatisticTree& ListLocked(const std::string& list);
};

}  // namespace GameServer
