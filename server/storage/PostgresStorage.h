#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/PostgresChangeListener.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/Storage.h"

namespace GameServer {

/// The shared storage of a scaled-out deployment: PostgreSQL through libpq.
/// Servers keep no state of their own in it beyond a pool of connections, so
/// any number of them may run against one database. Schema migrations run
/// under a PostgreSQL advisory lock, so servers starting together apply each
/// step once. Every value travels as a bound parameter.
class PostgresStorage final : public Storage {
public:
    /// `connectionString`: a libpq URL or key=value string, passed on as is.
    /// Connects once at once, so a wrong address fails the start.
    explicit PostgresStorage(std::string connectionString, std::size_t poolSize = 16,
                             const PostgresTimeouts& timeouts = {});
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    static int LatestSchemaVersion();
    /// Brings the database to `version` only (tests of upgrades from old schemas).
    void MigrateTo(int version);

    void Migrate() override;
    MigrationStatus GetMigrationStatus() override;
    bool Ping() override;
    /// Heard from the database (PostgresChangeListener, started at the first
    /// call) plus this process's own changes, counted as they commit; empty
    /// while not listening.
    std::optional<std::uint64_t> ChangeStamp() override;
    std::optional<PoolWaits> ConnectionPoolWaits() const override;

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
    void SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) override;
    std::optional<PlayerId> FindPlayerBySecret(GameId game, const std::string& secretHash) override;
    void AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) override;
    bool DeletePlayer(GameId game, PlayerId id) override;

    void AddFriendLink(GameId game, PlayerId a, PlayerId b) override;
    std::vector<PlayerId> GetFriends(GameId game, PlayerId id) override;
    std::vector<PlayerId> GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) override;
    std::int64_t CountryVersion(GameId game) override;

    std::vector<ScoreEntry> WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) override;
    std::vector<ScoreEntry> GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) override;
    /// One join: the window of a fetch in one round trip.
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

    SqlDialect Dialect() const override { return SqlDialect::Postgres; }
    SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params) override;
    void InTransaction(const std::function<void(SqlRunner&)>& work) override;

private:
    class Lease;
    class Transaction;
    struct OwnChange;

    std::string connectionString;
    std::size_t poolSize;
    PostgresTimeouts timeouts;
    std::atomic<std::int64_t> poolWaits{0};
    std::atomic<double> poolWaitSeconds{0};
    std::mutex poolMutex;
    std::condition_variable poolFree;
    std::vector<std::unique_ptr<PostgresConnection>> idle;
    std::size_t open = 0;  ///< connections handed out or idle
    std::once_flag listenerStarted;
    std::unique_ptr<PostgresChangeListener> listener;
    std::atomic<std::uint64_t> ownChanges{0};

    std::unique_ptr<PostgresConnection> Acquire();
    void Release(std::unique_ptr<PostgresConnection> connection);
    void MigrateWith(PostgresConnection& connection, int target);
    static int VersionWith(PostgresConnection& connection);
};

}  // namespace GameServer
