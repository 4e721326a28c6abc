#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/KeyframeTrack.h"

namespace Engine {

class Sprite;

/// What a clip track animates on its target object.
enum class ClipProperty { LocalPosition, Scale, Rotation, Color, Alpha, Sprite, Active };

/// A keyframed clip played by an Animator: tracks that each drive one
/// property of the animator's object or of a child named by a relative path.
/// Loaded from content/resources/<path>.json (format: docs/animation.md).
class AnimationClip {
public:
    struct Track {
        std::string path;  // "" = the animator's own object, else "child/grandchild"
        ClipProperty property = ClipProperty::LocalPosition;
        KeyframeTrack keys;
        std::vector<std::shared_ptr<Engine::Sprite>> sprites;  // per key, for Sprite tracks
    };

    std::string name;

    /// The clip at a resource path; logs and gives an empty clip when missing or broken.
    static std::shared_ptr<AnimationClip> LoadAsset(const std::string& path);
    /// Reads a clip document; a bad track is logged (naming `source`) and skipped.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& document, const std::string& source);

    /// Adds a track made in code (tests, tools); Sprite tracks load their sprites here.
    void AddTrack(Track track);
    const std::vector<Track>& Tracks() const { return tracks; }
    /// Length in seconds: the "length" of the file, else the last key's time.
    float Length() const;
    void SetLength(float seconds) { explicitLength = seconds; }

private:
    std::vector<Track> tracks;
    float explicitLength = -1.0f;
};

}  // namespace Engine
