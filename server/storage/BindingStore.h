#pragma once
#include <optional>
#include <string>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Account bindings: (provider, account) → player, with each binding's
/// login token hash. Thread-safe; every write is one transaction.
class BindingStore {
public:
    virtual ~BindingStore() = default;

    /// The player bound to (provider, account), if any.
    virtual std::optional<PlayerId> FindBinding(GameId game, const std::string& provider,
                                                const std::string& accountId) = 0;
    /// Binds (provider, account) to the player, replacing an earlier binding
    /// of that account, and records the login token's hash.
    virtual void Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
                      const std::string& loginTokenHash) = 0;
    /// True when the login token belongs to one of the player's bindings.
    virtual bool CheckLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) = 0;
    /// Forgets the login token (the binding itself stays).
    virtual void ClearLoginToken(GameId game, PlayerId id, const std::string& loginTokenHash) = 0;
};

}  // namespace GameServer
