/*
 * Builds animation clips from JSON and answers how long they last. FromJson checks each track
 * against a table of known properties, parses its keys, settles the interpolation and passes the
 * finished track to AddTrack, which also loads sprites. Faults stay local: a bad track is logged
 * and left out while the rest of the clip survives, so the result is never a null pointer.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/anim/AssetCache.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/render/Sprite.h"

namespace Engine {
namespace {

// One row ties a JSON property name to what it drives and to the key format it accepts. The value
// counts and the text flag go straight to KeyframeTrack::Parse, so a new property needs a row
// here, and a step rule in FromJson if its values cannot blend.
struct PropertyInfo {
    std::string_view name;
    ClipProperty property;
    int minValues, maxValues;
    bool text;
};

// "position" is local like every other track: clips move objects relative to their parent.
constexpr PropertyInfo PROPERTIES[] = {
    {"position", ClipProperty::LocalPosition, 2, 3, false},
    {"localPosition", ClipProperty::LocalPosition, 2, 3, false},
    {"scale", ClipProperty::Scale, 1, 3, false},
    {"rotation", ClipProperty::Rotation, 1, 1, false},
    {"color", ClipProperty::Color, 3, 4, false},
    {"alpha", ClipProperty::Alpha, 1, 1, false},
    {"sprite", ClipProperty::Sprite, 1, 1, true},
    {"active", ClipProperty::Active, 1, 1, false},
};

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::LoadAsset(const std::string& path) {
    return AssetCache<AnimationClip>::LoadJson(path, "animation clip");
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& document, const std::string& source) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = source;
    if (!document.is_object()) {
        Debug::LogError("animation clip \"" + source + "\": not a JSON object");
        return clip;
    }
    if (auto it = document.find("name"); it != document.end() && it->is_string()) clip->name = it->get<std::string>();
    if (auto it = document.find("length"); it != document.end()) {
        // Zero is a valid explicit length. Negative values are refused because a negative
        // explicitLength means that none was given and Length() must work it out from the keys.
        if (it->is_number() && it->get<float>() >= 0.0f) clip->explicitLength = it->get<float>();
        else Debug::LogWarning("animation clip \"" + source + "\": \"length\" is not a number of seconds; ignored");
    }
    const auto tracksIt = document.find("tracks");
    if (tracksIt == document.end() || !tracksIt->is_array()) {
        Debug::LogWarning("animation clip \"" + source + "\": no \"tracks\" array");
        return clip;
    }
    for (std::size_t i = 0; i < tracksIt->size(); ++i) {
        const auto& t = (*tracksIt)[i];
        // The number is the position in the JSON array counting from 0, skipped tracks included,
        // so it can differ from the index in Tracks().
        const std::string where = "animation clip \"" + source + "\", track " + std::to_string(i) + ": ";
        if (!t.is_object()) {
            Debug::LogWarning(where + "not an object; skipped");
            continue;
        }
        // Built as a local and added only at the end of the loop body, so a track that fails
        // halfway leaves nothing in the clip. Without a "path" it stays empty and targets the
        // animator's own object.
        Track track;
        if (auto p = t.find("path"); p != t.end()) {
            if (!p->is_string()) {
                Debug::LogWarning(where + "\"path\" is not a text; skipped");
                continue;
            }
            track.path = p->get<std::string>();
        }
        const auto prop = t.find("property");
        const PropertyInfo* info = nullptr;
        if (prop != t.end() && prop->is_string())
            for (const auto& s : PROPERTIES)
                if (s.name == prop->get<std::string>()) info = &s;
        if (!info) {
            Debug::LogWarning(where + "unknown \"property\" " + (prop != t.end() ? prop->dump() : "(none)") +
                              "; skipped");
            continue;
        }
        track.property = info->property;
        std::string error;
        const auto keys = t.find("keys");
        if (keys == t.end() || !track.keys.Parse(*keys, info->minValues, info->maxValues, info->text, error)) {
            Debug::LogWarning(where + (keys == t.end() ? std::string("no \"keys\"") : error) + "; skipped");
            continue;
        }
        // Sprites and on/off switches cannot blend, so they always step.
        const bool stepOnly = info->property == ClipProperty::Sprite || info->property == ClipProperty::Active;
        // This default also stands when "interp" says "linear", so a sprite or active track keeps
        // stepping even then.
        track.keys.interpolation = stepOnly ? Interpolation::Step : Interpolation::Linear;
        if (auto interp = t.find("interp"); interp != t.end()) {
            if (*interp == "step") track.keys.interpolation = Interpolation::Step;
            else if (*interp != "linear")
                Debug::LogWarning(where + "unknown \"interp\" " + interp->dump() + "; linear used");
        }
        clip->AddTrack(std::move(track));
    }
    return clip;
}

// Sprite tracks get one loaded sprite per key, in key order, so a key's index also finds its
// sprite. The list is rebuilt from the key texts, replacing whatever the caller had put in it.
// Step is forced here too because tracks made in code do not pass through FromJson.
void AnimationClip::AddTrack(Track track) {
    if (track.property == ClipProperty::Sprite) {
        track.keys.interpolation = Interpolation::Step;
        track.sprites.clear();
        for (const auto& path : track.keys.Texts()) track.sprites.push_back(Sprite::LoadAsset(path));
    }
    tracks.push_back(std::move(track));
}

// An explicit length wins even when it is shorter than the keys: with length 0.5 and a last key at
// 0.8 the clip lasts 0.5 seconds. Otherwise the latest end over all tracks counts, and a clip
// without tracks lasts 0.
float AnimationClip::Length() const {
    if (explicitLength >= 0.0f) return explicitLength;
    float end = 0.0f;
    for (const auto& t : tracks) end = std::max(end, t.keys.EndTime());
    return end;
}

}  // namespace Engine
