#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// What the operator configures: games, their boards and remote
/// configuration. Thread-safe; every write is one transaction.
class ConfigStore {
public:
    virtual ~ConfigStore() = default;

    virtual Game EnsureGame(const std::string& packageId) = 0;
    virtual std::optional<Game> FindGame(const std::string& packageId) = 0;
    virtual std::vector<Game> ListGames() = 0;
    /// Creates the board if missing; an existing board keeps its settings.
    virtual Board EnsureBoard(const Board& board) = 0;
    /// Creates or replaces the board's settings.
    virtual void SetBoard(const Board& board) = 0;
    virtual std::optional<Board> FindBoard(GameId game, std::int32_t number) = 0;
    virtual std::vector<Board> ListBoards(GameId game) = 0;

    virtual std::map<std::string, std::string> GetRemoteConfig(GameId game) = 0;
    virtual void SetRemoteConfig(GameId game, const std::string& key, const std::string& value) = 0;
    virtual bool DeleteRemoteConfig(GameId game, const std::string& key) = 0;
};

}  // namespace GameServer
