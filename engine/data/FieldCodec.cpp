/*
 * Converts JSON values into engine field types and looks up an object's node or component for
 * typed references. A value of the wrong shape ends in BadValue, which reports it by throwing a
 * LoadError.
 */
#include "engine/data/FieldCodec.h"

#include <cstdio>

#include "engine/core/GameObject.h"

namespace Engine::detail {

void BadValue(const nlohmann::json& value, const char* expected) {
    std::string shown = value.dump();
    // Keeps 57 characters plus three dots, so the shown value never exceeds 60.
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    throw LoadError(std::string("expected ") + expected + ", found " + shown);
}

float ReadFloat(const nlohmann::json& value) {
    if (!value.is_number()) BadValue(value, "a number");
    return value.get<float>();
}

// Array components are taken as they are, without clamping, and alpha defaults to 1. Hex pairs are
// divided by 255: "#FF8000" gives about (1, 0.502, 0, 1).
Color ReadColor(const nlohmann::json& value) {
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        return {ReadFloat(value[0]), ReadFloat(value[1]), ReadFloat(value[2]),
                value.size() == 4 ? ReadFloat(value[3]) : 1.0f};
    }
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        if (s.size() == 7 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3)
            return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
        if (s.size() == 9 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4)
            return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // BadValue always throws, so no return is needed here.
    BadValue(value, "a colour [r, g, b(, a)] or \"#RRGGBB(AA)\"");
}

Transform* NodeOf(GameObject* object) { return object->transform; }

// Skips components already marked destroyed. The object keeps ownership of the result.
Component* FirstComponent(GameObject* object, bool (*matches)(const Component&)) {
    for (const auto& c : object->Components())
        if (!c->IsDestroyed() && matches(*c)) return c.get();
    return nullptr;
}

}  // namespace Engine::detail
