#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/Storage.h"
#include "server/storage/WalIndexWatch.h"

struct sqlite3;

namespace GameServer {

/// The embedded storage: one SQLite file in WAL mode, one writer connection
/// (SQLite serialises writers anyway) and a few reader connections beside it;
/// synchronous=FULL, so a committed transaction survives a killed process.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::filesystem::path& file);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    /// The schema versions this build knows; Migrate brings a file up to the last.
    static int LatestSchemaVersion();
    /// Brings a fresh file to `version` only (tests of upgrades from old schemas).
    void MigrateTo(int version);

    void Migrate() override;
    MigrationStatus GetMigrationStatus() override;
    bool Ping() override;
    std::optional<std::uint64_t> ChangeStamp() override;

    Game EnsureGame(const std::string& packageId) override;
    std::optional<Game> FindGame(const std::string& packageId) override;
    std::vector<Game> ListGames() override;
    Board EnsureBoard(const Board& board) override;
    void SetBoard(const Board& board) override;
    std::optional<Board> FindBoard(GameId game, std::int32_t number) override;
    std::vector<Board> ListBoards(GameId game) override;

    Player CreatePlayer(GameId game, const NewPlayer& player) override;
    std::optional<Player> GetPlayer(GameId game, PlayerId id) override;
    std::map<PlayerId, Player> GetPlayers(GameId game, const std::vector<PlayerId>& ids) override;
    bool RenamePlayer(GameId game, PlayerId id, const std::string& name) override;
    bool SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) override;
    std::int64_t CountryVersion(GameId game) override;
    void SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) override;
    std::optional<PlayerId> FindPlayerBySecret(GameId game, const std::string& secretHash) override;
    void AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) override;
    bool DeletePlayer(GameId game, PlayerId id) override;

    void AddFriendLink(GameId game, PlayerId a, PlayerId b) override;
    std::vector<PlayerId> GetFriends(GameId game, PlayerId id) override;
    std::vector<PlayerId> GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) override;

    std::vector<ScoreEntry> WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) override;
    std::vector<ScoreEntry> GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) override;
    std::vector<ScoreWithPlayer> GetScoresWithPlayers(const ScoreListKey& list,
                                                      const std::vector<PlayerId>& players) override;
    std::vector<ScoreEntry> GetCountryScores(const ScoreListKey& list, const std::string& countryCode) override;
    void ForEachScore(const ScoreListKey& list, const std::function<void(const ScoreEntry&)>& visit) override;
    std::vector<ScoreListKey> ListScoreLists() override;

    std::optional<PlayerId> FindBinding(GameId game, const std::string& provider,
                                        const std::string& accountId) override;
    void Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
              const std::string& loginTokenHash) override;
    bool CheckLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) override;
    void ClearLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) override;

    std::vector<bool> StoreEvents(const std::vector<EventRecord>& records) override;
    std::int64_t CountEvents(std::optional<GameId> game, const std::string& channel, bool validOnly) override;
    void ForEachEvent(std::optional<GameId> game, const std::string& channel,
                      const std::function<void(const EventRecord&)>& visit) override;

    std::optional<std::string> GetMeta(const std::string& key) override;
    std::string SetMeta(const std::string& key, const std::string& value, bool replace) override;
    std::map<std::string, std::string> GetRemoteConfig(GameId game) override;
    void SetRemoteConfig(GameId game, const std::string& key, const std::string& value) override;
    bool DeleteRemoteConfig(GameId game, const std::string& key) override;

    std::optional<PlayerProfile> GetPlayerProfile(GameId game, PlayerId id) override;
    std::vector<PlayerBinding> GetPlayerBindings(GameId game, PlayerId id) override;
    std::vector<PlayerScore> GetPlayerScores(GameId game, PlayerId id) override;
    std::int64_t ForPlayerEvents(GameId game, PlayerId id, std::int64_t afterId, std::size_t limit,
                                 const std::function<void(const EventRecord&)>& visit) override;
    std::size_t ErasePlayer(GameId game, PlayerId id, std::optional<std::int64_t> recordAt) override;
    std::vector<DeletionRecord> ListDeletions() override;
    std::optional<std::size_t> PurgeEventsBefore(std::int64_t cutoff, std::size_t limit) override;

    SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override;
    void InTransaction(const std::function<void(SqlRunner&)>& work) override;

private:
    static constexpr std::size_t READER_COUNT = 4;
    struct Connection;
    struct Lease;
    class Statement;
    class Transaction;
    std::filesystem::path file;
    std::recursive_mutex writerMutex;
    std::unique_ptr<Connection> writer;
    std::vector<std::unique_ptr<Connection>> readers;
    std::vector<std::unique_ptr<std::mutex>> readerMutexes;
    std::atomic<std::size_t> nextReader{0};
    /// A few connections only ask "did anyone commit?" (PRAGMA data_version),
    /// so concurrent requests do not queue behind one. Its value is only
    /// comparable within one connection: each watcher remembers the value it
    /// read last, and a change seen by any of them (or a watcher's first
    /// look) advances `changes`, the stamp every caller sees.
    struct Watcher;
    static constexpr std::size_t WATCHER_COUNT = 8;
    std::vector<std::unique_ptr<Watcher>> watchers;
    std::atomic<std::size_t> nextWatcher{0};
    std::atomic<std::uint64_t> changes{0};
    /// The cheaper look, when the database's WAL index can be mapped: its
    /// header as read last, under walMutex (PRAGMA data_version otherwise).
    std::unique_ptr<WalIndexWatch> walWatch;
    std::mutex walMutex;
    std::optional<WalIndexWatch::Header> lastWalHeader;
    std::optional<std::uint64_t> PragmaChangeStamp();

    Lease Writer();
    Lease Reader();
    void MigrateLocked(Lease& lease, int target);
    int VersionLocked(Lease& lease);
};

}  // namespace GameServer
