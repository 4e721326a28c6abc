/*
 * Ties provider accounts to players and ends such log-ins. Login carries no bearer secret: the
 * provider's verifier vouches for the account, and the player is then found, adopted or created
 * before a new login token and secret are issued. Logout and SocialLogout act for a player already
 * known, so both go through Authenticator::Require first.
 */
#include "server/api/BindingApi.h"

#include <spdlog/spdlog.h>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/api/JsonFields.h"
#include "server/api/PlayerApi.h"
#include "server/core/Crypto.h"

namespace GameServer {
namespace {
constexpr std::size_t MAX_FIELD_BYTES = 4096;
}

nlohmann::json BindingApi::Login(ServerContext& server, const RequestContext& context, const nlohmann::json& body) {
    JsonFields::Object(body);
    std::string provider = JsonFields::OptionalText(body, "authSource", 64).value_or("");
    std::string accountId = JsonFields::OptionalText(body, "authId", 256).value_or("");
    std::string token = JsonFields::OptionalText(body, "authToken", MAX_FIELD_BYTES).value_or("");
    auto name = JsonFields::OptionalText(body, "name", PlayerApi::MAX_NAME_BYTES);
    auto bodyPlayer = JsonFields::OptionalInt(body, "playerId");
    std::string deviceId = JsonFields::OptionalText(body, "deviceId", 256).value_or("");
    // Checked before the verifier is asked; a missing token, in contrast, reaches the verifier as
    // an empty string.
    if (provider.empty() || accountId.empty()) throw ApiError(400, "\"authSource\" and \"authId\" are required");

    // With no verifier configured every log-in ends here, before a player or binding is read.
    if (!server.verifier || !server.verifier->Supports(provider)) {
        spdlog::warn("log-in refused: no verifier for provider \"{}\"", provider.substr(0, 64));
        throw ApiError(403, "this provider cannot be verified");
    }
    auto account = server.verifier->Verify(provider, accountId, token);
    if (!account) {
        spdlog::info("log-in refused: provider \"{}\" did not confirm the account", provider.substr(0, 64));
        throw ApiError(403, "the provider did not confirm this account");
    }

    // From here on the account id is the one the verifier returned, not the body's "authId". The
    // player is chosen in three steps: the bound one, the device's own, a new one. A binding whose
    // player is no longer found falls through to the next step.
    GameId game = context.game.id;
    std::optional<Player> player;
    if (auto bound = server.bindings.FindBinding(game, provider, account->accountId))
        player = server.players.GetPlayer(game, *bound);
    if (!player && bodyPlayer && *bodyPlayer >= 0) {
        // The device's own player, proven by the device id it was given at registration.
        auto current = server.players.GetPlayer(game, *bodyPlayer);
        // The empty check comes first, so a player stored without a device id cannot match a
        // request that leaves the field out.
        if (current && !deviceId.empty() && Crypto::ConstantTimeEquals(current->deviceId, deviceId)) player = current;
    }
    if (!player) {
        NewPlayer fresh;
        // A name in the body wins over the name the provider gave.
        fresh.name = PlayerApi::NameOrDefault(name ? name : std::optional<std::string>(account->name));
        fresh.deviceId = Crypto::RandomHex(16);
        fresh.advertisingId = JsonFields::OptionalText(body, "advertisingId", 256).value_or("");
        fresh.deviceJson = "{}";
        fresh.secretHash = server.HashSecret(Crypto::RandomHex(32));  // replaced by the device's secret below
        fresh.createdAt = server.clock.NowSeconds();
        player = server.players.CreatePlayer(game, fresh);
    }
    if (!account->avatarUrl.empty() && account->avatarUrl != player->avatarUrl) {
        server.players.SetPlayerAvatar(game, player->id, account->avatarUrl);
        player->avatarUrl = account->avatarUrl;
    }
    std::string loginToken = Crypto::RandomHex(32);
    // Storage receives only the hash; the plain token leaves once, in the answer below, and cannot
    // be read back later.
    server.bindings.Bind(game, provider, account->accountId, player->id, server.HashSecret(loginToken));
    std::string secret = PlayerApi::NewSecret(server, game, player->id);
    return {{"playerId", player->id}, {"deviceId", player->deviceId}, {"avatarUrl", player->avatarUrl},
            {"name", player->name},   {"loginToken", loginToken},     {"secret", secret}};
}

nlohmann::json BindingApi::Logout(ServerContext& server, const RequestContext& context, const nlohmann::json& body) {
    JsonFields::Object(body);
    auto claimed = JsonFields::OptionalInt(body, "playerId");
    PlayerId player = Authenticator::Require(server, context, claimed);
    std::string token = JsonFields::OptionalText(body, "loginToken", 256).value_or("");
    std::string hash = server.HashSecret(token);
    // The token has to belong to the player the bearer secret named, so one player cannot end
    // another's log-in.
    if (token.empty() || !server.bindings.CheckLoginToken(context.game.id, player, hash))
        throw ApiError(403, "the login token does not belong to this player");
    server.bindings.ClearLoginToken(context.game.id, player, hash);
    return nlohmann::json::object();
}

nlohmann::json BindingApi::SocialLogout(ServerContext& server, const RequestContext& context,
                                        const nlohmann::json& body) {
    JsonFields::Object(body);
    auto claimed = JsonFields::OptionalInt(body, "playerId");
    PlayerId player = Authenticator::Require(server, context, claimed);
    // A negative id, as --auth optional yields without a claim, skips the lookup and gets the same
    // empty answer.
    if (player >= 0 && !server.players.GetPlayer(context.game.id, player)) throw ApiError(404, "no such player");
    return nlohmann::json::object();
}

}  // namespace GameServer
