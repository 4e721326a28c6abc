#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Players, their secrets and their friend links. Thread-safe; every write is
/// one transaction.
class PlayerStore {
public:
    virtual ~PlayerStore() = default;

    virtual Player CreatePlayer(GameId game, const NewPlayer& player) = 0;
    virtual std::optional<Player> GetPlayer(GameId game, PlayerId id) = 0;
    /// Players by id; ids not found are left out.
    virtual std::map<PlayerId, Player> GetPlayers(GameId game, const std::vector<PlayerId>& ids) = 0;
    /// False when the player does not exist.
    virtual bool RenamePlayer(GameId game, PlayerId id, const std::string& name) = 0;
    virtual bool SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) = 0;
    /// A number that changes whenever the country of one of the game's players
    /// changes, whoever changed it (the operator tool works beside running
    /// servers): rank lists by country loaded at another version are reloaded.
    /// The default never changes; on such a storage a running server repairs
    /// a country list only when a fetch meets a member of another country.
    virtual std::int64_t CountryVersion(GameId /*game*/) { return 0; }
    virtual void SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) = 0;
    /// The player whose secret hashes to `secretHash` (one player may hold several: one per device).
    virtual std::optional<PlayerId> FindPlayerBySecret(GameId game, const std::string& secretHash) = 0;
    virtual void AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) = 0;
    /// Removes the player and everything of theirs (secrets, scores, friend
    /// links, bindings, event records). False when there was no such player.
    virtual bool DeletePlayer(GameId game, PlayerId id) = 0;

    // Friends (symmetric links, imported by the operator).
    virtual void AddFriendLink(GameId game, PlayerId a, PlayerId b) = 0;
    virtual std::vector<PlayerId> GetFriends(GameId game, PlayerId id) = 0;
    /// At most `max` of the player's friends, the lowest ids first (a fetch's
    /// work stays bounded whatever the operator imported). Storages should
    /// override this with a query that stops at `max`.
    virtual std::vector<PlayerId> GetFriendsUpTo(GameId game, PlayerId id, std::size_t max) {
        auto friends = GetFriends(game, id);
        std::sort(friends.begin(), friends.end());
        if (friends.size() > max) friends.resize(max);
        return friends;
    }
};

}  // namespace GameServer
