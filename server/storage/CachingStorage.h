#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/storage/ShownEntryTable.h"
#include "server/storage/Storage.h"

namespace GameServer {

/// Storage in front of another one that keeps what every authenticated
/// leaderboard fetch reads (secret hash → player, and each shown entry with
/// its player's name, avatar and country) in memory, so a fetch of a warm
/// window touches no database.
///
/// Every write made through this object drops what it could change before it
/// returns. Every lookup first asks the storage's ChangeStamp (for SQLite a
/// `PRAGMA data_version`, no I/O): when anything committed to the database
/// since (the admin tool deleting a player, this server's own writes) both
/// caches are emptied, so nothing stale is ever served. A storage without a
/// stamp (PostgreSQL, shared by several servers) is passed through uncached.
/// Only found things are kept, never "not found", so a new secret or player
/// is seen at once. Both caches are bounded: when one is full it is emptied,
/// and an entry is dropped after `lifetime` whatever happens.
///
/// Every operation of Storage is forwarded: an operation added to Storage
/// with a default body must be forwarded here too, or the default would
/// answer in place of the storage's own.
class CachingStorage : public Storage {
public:
    struct Limits {
        std::size_t secrets = 200000;
        std::size_t entries = 200000;               ///< shown entries, each with its player's display data
        std::chrono::milliseconds lifetime{60000};  ///< a bound only: a database change empties the caches at once
    };

    /// Within one request (on the thread that handles it) the database is
    /// asked once whether it changed, at the first cached lookup: the
    /// request's reads are then as fresh as that moment. Outside a scope
    /// every lookup asks.
    class RequestScope {
    public:
        RequestScope();
        ~RequestScope();
        RequestScope(const RequestScope&) = delete;
        RequestScope& operator=(const RequestScope&) = delete;
    };

    CachingStorage(std::unique_ptr<Storage> inner, Limits limits);
    /// Fills a row's `shown` text before the row is kept (it must leave the
    /// row's text empty when it cannot write it).
    using ShownRowRenderer = void (*)(ScoreWithPlayer& row);
    void SetShownRowRenderer(ShownRowRenderer renderer) { shownRowRenderer = renderer; }
    explicit CachingStorage(std::unique_ptr<Storage> inner) : CachingStorage(std::move(inner), Limits{}) {}

    void Migrate() override { inner->Migrate(); }
    MigrationStatus GetMigrationStatus() override { return inner->GetMigrationStatus(); }
    bool Ping() override { return inner->Ping(); }
    std::optional<std::uint64_t> ChangeStamp() override { return inner->ChangeStamp(); }

    Game EnsureGame(const std::string& packageId) override { return inner->EnsureGame(packageId); }
    std::optional<Game> FindGame(const std::string& packageId) override { return inner->FindGame(packageId); }
    std::vector<Game> ListGames() override { return inner->ListGames(); }
    Board EnsureBoard(const Board& board) override { return inner->EnsureBoard(board); }
    void SetBoard(const Board& board) override { inner->SetBoard(board); }
    std::optional<Board> FindBoard(GameId game, std::int32_t number) override { return inner->FindBoard(game, number); }
    std::vector<Board> ListBoards(GameId game) override { return inner->ListBoards(game); }

    Player CreatePlayer(GameId game, const NewPlayer& player) override;
    std::optional<Player> GetPlayer(GameId game, PlayerId id) override { return inner->GetPlayer(game, id); }
    std::map<PlayerId, Player> GetPlayers(GameId game, const std::vector<PlayerId>& ids) override {
        return inner->GetPlayers(game, ids);
    }
    bool RenamePlayer(GameId game, PlayerId id, const std::string& name) override;
    bool SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) override;
    void SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) override;
    std::optional<PlayerId> FindPlayerBySecret(GameId game, const std::string& secretHash) override;
    void AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) override;
    bool DeletePlayer(GameId game, PlayerId id) override;

    void AddFriendLink(GameId game, PlayerId a, PlayerId b) override { inner->AddFriendLink(game, a, b); }
    std::vector<PlayerId> GetFriends(GameId game, PlayerId id) override { return inner->GetFriends(game, id); }
    std::vector<PlayerId> GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) override {
        return inner->GetFriendsUpTo(game, id, max);
    }
    // Never cached: it is how servers learn of an operator's country change.
    std::int64_t CountryVersion(GameId game) override { return inner->CountryVersion(game); }

    std::vector<ScoreEntry> WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) override;
    std::vector<ScoreEntry> GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) override {
        return inner->GetScores(list, players);
    }
    std::vector<ScoreWithPlayer> GetScoresWithPlayers(const ScoreListKey& list,
                                                      const std::vector<PlayerId>& players) override;
    std::vector<SharedScoreRow> GetShownScores(const ScoreListKey& list, const std::vector<PlayerId>& players) override;
    std::vector<ScoreEntry> GetCountryScores(const ScoreListKey& list, const std::string& countryCode) override {
        return inner->GetCountryScores(list, countryCode);
    }
    void ForEachScore(const ScoreListKey& list, const std::function<void(const ScoreEntry&)>& visit) override {
        inner->ForEachScore(list, visit);
    }
    std::vector<ScoreListKey> ListScoreLists() override { return inner->ListScoreLists(); }

    std::optional<PlayerId> FindBinding(GameId game, const std::string& provider,
                                        const std::string& accountId) override {
        return inner->FindBinding(game, provider, accountId);
    }
    void Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
              const std::string& loginTokenHash) override;
    bool CheckLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) override {
        return inner->CheckLoginToken(game, id, loginTokenHash);
    }
    void ClearLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) override {
        inner->ClearLoginToken(game, id, loginTokenHash);
    }

    std::size_t InsertEvents(const std::vector<EventRecord>& records) override { return inner->InsertEvents(records); }
    std::int64_t CountEvents(std::optional<GameId> game, const std::string& channel, bool validOnly) override {
        return inner->CountEvents(game, channel, validOnly);
    }
    void ForEachEvent(std::optional<GameId> game, const std::string& channel,
                      const std::function<void(const EventRecord&)>& visit) override {
        inner->ForEachEvent(game, channel, visit);
    }

    std::optional<std::string> GetMeta(const std::string& key) override { return inner->GetMeta(key); }
    std::string SetMeta(const std::string& key, const std::string& value, bool replace) override {
        return inner->SetMeta(key, value, replace);
    }
    std::map<std::string, std::string> GetRemoteConfig(GameId game) override { return inner->GetRemoteConfig(game); }
    void SetRemoteConfig(GameId game, const std::string& key, const std::string& value) override {
        inner->SetRemoteConfig(game, key, value);
    }
    bool DeleteRemoteConfig(GameId game, const std::string& key) override {
        return inner->DeleteRemoteConfig(game, key);
    }

private:
    using Clock = std::chrono::steady_clock;
    struct PlayerKey {
        GameId game = 0;
        PlayerId id = 0;
        bool operator==(const PlayerKey&) const = default;
    };
    struct PlayerKeyHash {
        std::size_t operator()(const PlayerKey& key) const noexcept {
            return std::hash<std::int64_t>{}(key.game * 1000003 ^ key.id);
        }
    };
    struct CachedSecret {
        GameId game = 0;
        PlayerId player = 0;
        Clock::time_point expires;
    };
    using EntryKey = ShownEntryTable::Key;

    /// Drops everything kept of the player; `mutex` held.
    void ForgetLocked(GameId game, PlayerId id);
    void Forget(GameId game, PlayerId id);
    /// Also drops the secrets that name the player; `mutex` held.
    void ForgetWithSecretsLocked(GameId game, PlayerId id);
    /// Empties both caches when the database changed since the last look; `mutex` held exclusively.
    void SyncLocked(std::uint64_t stamp);
    /// SyncLocked when the stamp moved; takes `mutex` exclusively only then.
    void Sync(std::uint64_t stamp);
    /// Asks the storage for its stamp and syncs, unless this request did
    /// already; false when the storage has none (then nothing is cached).
    bool Fresh();

    std::unique_ptr<Storage> inner;
    Limits limits;
    ShownRowRenderer shownRowRenderer = nullptr;
    std::shared_mutex mutex;  ///< hits take it shared
    /// Counts the drops: a value read from the database is kept only if no
    /// drop happened while it was read, so a read racing a write never
    /// brings back what the write replaced.
    std::uint64_t generation = 0;
    std::uint64_t secretGeneration = 0;  ///< the same for secrets (only deletions and new players count)
    /// A secret's keyed hash (hex) in place, so a look-up compares without
    /// following a pointer; its digits are already as good as a hash.
    struct SecretKey {
        GameId game = 0;
        std::array<char, 64> digits{};
        bool operator==(const SecretKey&) const = default;
    };
    struct SecretKeyHash {
        std::size_t operator()(const SecretKey& key) const noexcept {
            std::uint64_t a = 0;
            std::uint64_t b = 0;
            std::memcpy(&a, key.digits.data(), 8);
            std::memcpy(&b, key.digits.data() + 8, 8);
            return static_cast<std::size_t>(
                (a ^ (b * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(key.game)) * 0xC2B2AE3D27D4EB4Full >> 7);
        }
    };
    std::unordered_map<SecretKey, CachedSecret, SecretKeyHash> secrets;
    /// One flat table of shown entries (a fetch's lookup is one probe each),
    /// the lists each player has entries in (to drop them all), and the
    /// number standing for each list name. All three are emptied together.
    ShownEntryTable entries;
    std::unordered_map<PlayerKey, std::vector<std::uint32_t>, PlayerKeyHash> listsOfPlayer;
    std::unordered_map<std::string, std::uint32_t> listNumbers;
    /// Empties the shown entries; `mutex` held exclusively.
    void ClearEntriesLocked();
    std::optional<std::uint64_t> lastStamp;
};

}  // namespace GameServer
