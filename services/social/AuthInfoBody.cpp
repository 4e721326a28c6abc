/*
 * Builds the request body that binds an outside account: ForStoredPlayer joins the caller's
 * credentials with the identity in stored settings, and ToJson turns the result into compact text.
 * The body is a snapshot, so settings changed after ForStoredPlayer do not reach it.
 */
#include "services/social/AuthInfoBody.h"

#include <nlohmann/json.hpp>

#include "services/prefs/CorvanePlayerPrefs.h"

namespace ZendrikSDK::SocialPlatforms {

std::string AuthInfoBody::ToJson() const {
    const auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    // The ordered variant keeps insertion order, where plain nlohmann::json would sort the members
    // by name. With only authSource "google" set, the text starts
    // {"authSource":"google","authId":"","authToken":"" and playerId is written as the number -1.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["authSource"] = text(authSource);
    json["authId"] = text(authId);
    json["authToken"] = text(authToken);
    json["name"] = text(name);
    json["playerId"] = playerId;
    json["deviceId"] = text(deviceId);
    json["advertisingId"] = text(advertisingId);
    // Replace, not throw, should a provider hand us broken UTF-8.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AuthInfoBody AuthInfoBody::ForStoredPlayer(AuthPlatform platform, std::optional<std::string> authId,
                                           std::optional<std::string> authToken, std::optional<std::string> name) {
    AuthInfoBody body;
    body.authSource = AuthSourceOf(platform);
    body.authId = std::move(authId);
    body.authToken = std::move(authToken);
    body.name = std::move(name);
    body.playerId = CorvanePlayerPrefs::PlayerId();
    body.deviceId = CorvanePlayerPrefs::DeviceId();
    body.advertisingId = CorvanePlayerPrefs::AdvertisingId();
    return body;
}

const char* AuthInfoBody::AuthSourceOf(AuthPlatform platform) {
    switch (platform) {
        case AuthPlatform::google: return "google";
        case AuthPlatform::facebook: return "facebook";
        case AuthPlatform::apple: return "apple";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "";
}

}  // namespace ZendrikSDK::SocialPlatforms
