/*
 * Turns a JSON text into a flat map of key to text. Size, syntax and root kind are checked in that
 * order and a failure refuses the whole payload, while a member of an unusable kind costs only
 * that member.
 */
#include "platform/remoteconfig/RemoteConfigPayload.h"

#include "engine/data/JsonLimits.h"
#include "engine/log/Debug.h"

namespace Platform {

std::optional<RemoteConfigPayload::Values> RemoteConfigPayload::Parse(std::string_view text,
                                                                      const std::string& origin) {
    // Checked before parsing, so an oversized text costs no parse. Exactly 1048576 bytes still
    // pass.
    if (text.size() > MAX_BYTES) {
        Engine::Debug::LogWarning("RemoteConfigService: " + origin + " is " + std::to_string(text.size()) +
                                  " bytes, over the limit of " + std::to_string(MAX_BYTES) + "; ignored");
        return std::nullopt;
    }
    std::string error;
    const auto root = Engine::JsonLimits::Parse(text, "RemoteConfigService: " + origin, error);
    if (!root) {
        Engine::Debug::LogWarning(error);
        return std::nullopt;
    }
    if (!root->is_object()) {
        Engine::Debug::LogWarning("RemoteConfigService: " + origin + " is not a JSON object of key to text");
        return std::nullopt;
    }
    // An empty object gives an empty map, which callers treat as a success, unlike nullopt.
    Values values;
    for (const auto& [key, value] : root->items()) {
        if (value.is_string()) {
            // Taken with get, since dump would keep the quotes. The flag true becomes "true" and
            // the number 5 becomes "5" in the branch below.
            values[key] = value.get<std::string>();
        } else if (value.is_boolean() || value.is_number()) {
            values[key] = value.dump();
        } else {
            Engine::Debug::LogWarning("RemoteConfigService: " + origin + ": value of \"" + key +
                                      "\" is not a text; ignored");
        }
    }
    return values;
}

}  // namespace Platform
