#pragma once
#include "server/auth/ProviderVerifier.h"

namespace GameServer {

/// For tests and local runs only (accepted on a loopback listener): a token
/// is genuine when it is TOKEN_PREFIX followed by the account id. The avatar
/// is AVATAR_PREFIX + provider + "/" + account id.
class FakeProviderVerifier final : public ProviderVerifier {
public:
    static constexpr const char* TOKEN_PREFIX = "fake-token:";
    static constexpr const char* AVATAR_PREFIX = "https://avatars.invalid/";

    bool Supports(const std::string&) const override { return true; }
    std::optional<VerifiedAccount> Verify(const std::string& provider, const std::string& accountId,
                                          const std::string& token) override {
        if (accountId.empty() || token != TOKEN_PREFIX + accountId) return std::nullopt;
        return VerifiedAccount{accountId, "", AVATAR_PREFIX + provider + "/" + accountId};
    }
};

}  // namespace GameServer
