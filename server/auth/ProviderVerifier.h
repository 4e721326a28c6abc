#pragma once
#include <optional>
#include <string>

namespace GameServer {

struct VerifiedAccount {
    std::string accountId;
    std::string name;       ///< as the provider knows it, may be empty
    std::string avatarUrl;  ///< may be empty
};

/// Decides whether an outside account's token is genuine. A real deployment
/// implements one per provider (calling the provider's token check); the
/// server ships none that trusts a token it cannot check.
class ProviderVerifier {
public:
    virtual ~ProviderVerifier() = default;
    /// False when this verifier cannot check `provider` at all.
    virtual bool Supports(const std::string& provider) const = 0;
    /// The account when `token` proves `accountId` at `provider`, else none.
    virtual std::optional<VerifiedAccount> Verify(const std::string& provider, const std::string& accountId,
                                                  const std::string& token) = 0;
};

}  // namespace GameServer
