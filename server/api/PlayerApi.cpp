/*
 * Creates players and renames them. Registration reads optional fields from the body, stores the
 * new player with a hash of a fresh secret, and returns the secret itself in the answer. Renaming
 * goes the other way: it authenticates the request first and then acts on the player id that the
 * authentication returned, not on the claimed one.
 */
#include "server/api/PlayerApi.h"

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/api/JsonFields.h"
#include "server/core/Crypto.h"

namespace GameServer {

std::string PlayerApi::NameOrDefault(const std::optional<std::string>& name) {
    if (name && !name->empty()) return *name;
    // The argument counts bytes, so three bytes give six hex digits, such as "Player 3fa9c1".
    return "Player " + Crypto::RandomHex(3);
}

std::string PlayerApi::NewSecret(ServerContext& server, GameId game, PlayerId player) {
    std::string secret = Crypto::RandomHex(32);
    // Stored before it is returned: if the store throws, no caller holds a secret that was not
    // kept.
    server.players.AddPlayerSecret(game, player, server.HashSecret(secret));
    return secret;
}

nlohmann::json PlayerApi::Register(ServerContext& server, const RequestContext& context, const nlohmann::json& body) {
    JsonFields::Object(body);
    auto name = JsonFields::OptionalText(body, "name", MAX_NAME_BYTES);
    auto advertisingId = JsonFields::OptionalText(body, "advertisingId", MAX_DEVICE_TEXT_BYTES);
    nlohmann::json device = nlohmann::json::object();
    for (const char* key : {"dModel", "dName", "dIdentifier", "dOs", "dLanguage"})
        if (auto text = JsonFields::OptionalText(body, key, MAX_DEVICE_TEXT_BYTES)) device[key] = *text;
    for (const char* key : {"dCpuCount", "dMemory"})
        if (auto value = JsonFields::OptionalInt(body, key, 0, 1 << 30)) device[key] = *value;

    NewPlayer player;
    player.name = NameOrDefault(name);
    player.advertisingId = advertisingId.value_or("");
    player.deviceId = Crypto::RandomHex(16);
    player.deviceJson = device.dump();
    std::string secret = Crypto::RandomHex(32);
    player.secretHash = server.HashSecret(secret);
    player.createdAt = server.clock.NowSeconds();
    Player created = server.players.CreatePlayer(context.game.id, player);
    // The answer is the last place where the plain secret exists on this path.
    return {{"playerId", created.id}, {"deviceId", created.deviceId}, {"name", created.name}, {"secret", secret}};
}

nlohmann::json PlayerApi::Rename(ServerContext& server, const RequestContext& context, const nlohmann::json& body) {
    JsonFields::Object(body);
    auto claimed = JsonFields::OptionalInt(body, "playerId");
    auto name = JsonFields::OptionalText(body, "name", MAX_NAME_BYTES);
    PlayerId player = Authenticator::Require(server, context, claimed);
    if (!name || name->empty()) throw ApiError(400, "\"name\" must be a non-empty string");
    // A negative id stands for no player, and the short circuit keeps it from the store.
    if (player < 0 || !server.players.RenamePlayer(context.game.id, player, *name))
        throw ApiError(404, "no such player");
    return {{"playerId", player}, {"name", *name}};
}

}  // namespace GameServer
