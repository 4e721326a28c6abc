#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/rank/RankIndex.h"
#include "server/rank/RedisConnection.h"

namespace GameServer {

/// The shared rank index of a scaled-out deployment: one Redis sorted set per
/// list, so every server on the same Redis sees the same ranks.
///
/// Every member has sorted-set score 0 and the member text
/// hex(~score) hex(reachedAt) hex(playerId) (each biased to unsigned, 16
/// digits), so Redis's byte order of equal-score members is the rank order
/// exactly (higher score, then earlier reachedAt, then lower id) for the full
/// 64-bit range; a double score could not hold all of that. A hash beside the
/// set maps a player id to its current member, and small Lua scripts keep the
/// two in step atomically. ZRANK and ZRANGE on a skiplist are O(log n).
///
/// Keys: "<prefix><list>" (the set), "<prefix><list>:m" (the hash),
/// "<prefix><list>:loaded" (set once the list was rebuilt from storage; an
/// emptied Redis loses it with the rest and the server rebuilds the list).
class RedisRankIndex final : public RankIndex {
public:
    explicit RedisRankIndex(const std::string& url, std::string keyPrefix = "gameserver:rank:", int timeoutMs = 2000);
    ~RedisRankIndex() override;

    /// A yes is remembered for a second, which saves a round trip on every
    /// request; after Redis lost its data the list is rebuilt at most that late.
    bool IsLoaded(const std::string& list) override;
    /// Builds the new members under temporary keys and swaps them in at once,
    /// so readers on other servers never see a half-loaded list.
    void Load(const std::string& list, const std::vector<RankMember>& members) override;
    void Upsert(const std::string& list, const RankMember& member) override;
    void Remove(const std::string& list, std::int64_t playerId) override;
    std::optional<std::int64_t> Rank(const std::string& list, std::int64_t playerId) override;
    std::vector<RankMember> Range(const std::string& list, std::int64_t start, std::int64_t count) override;
    RankWindow Window(const std::string& list, std::int64_t playerId, std::int64_t above, std::int64_t count) override;
    std::int64_t Size(const std::string& list) override;
    bool Ping() override;

    /// The member text of a rank member (exposed for tests of the ordering).
    static std::string EncodeMember(const RankMember& member);
    static std::optional<RankMember> DecodeMember(std::string_view text);

private:
    struct Script {
        std::string source;
        std::string sha1;
    };

    RedisAddress address;
    std::string prefix;
    std::mutex poolMutex;
    std::vector<std::unique_ptr<RedisConnection>> idle;
    Script upsertScript;
    Script removeScript;
    Script rankScript;
    Script swapScript;
    Script windowScript;
    std::mutex loadedMutex;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> loadedUntil;

    std::unique_ptr<RedisConnection> Acquire();
    void Release(std::unique_ptr<RedisConnection> connection);
    /// Runs `work` on a pooled connection; one retry on a fresh connection
    /// after a transport failure (every operation here is idempotent).
    template <typename Work>
    auto WithConnection(Work&& work);
    RedisValue RunScript(RedisConnection& connection, const Script& script, const std::vector<std::string>& keys,
                         const std::vector<std::string>& args);
    std::string SetKey(const std::string& list) const { return prefix + list; }
    std::string MapKey(const std::string& list) const { return prefix + list + ":m"; }
    std::string LoadedKey(const std::string& list) const { return prefix + list + ":loaded"; }
};

}  // namespace GameServer
