#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/SkeletonAnimationData.h"
#include "engine/math/Color.h"

namespace Engine {

class Sprite;

/// A character's bones and its named animations, shared by every skeleton
/// made from it. Loaded from content/resources/<path>.json (format:
/// docs/animation.md). Bones are listed parents first.
class SkeletonData {
public:
    struct BoneData {
        std::string name;
        int parent = -1;  // index into Bones(), -1 for a top bone
        float x = 0.0f, y = 0.0f;
        float rotation = 0.0f;  // degrees, counter-clockwise
        float scaleX = 1.0f, scaleY = 1.0f;
        std::string attachment;  // sprite path; empty: a bone that draws nothing
        int order = 0;           // draw order among the skeleton's sprites (added to the sorting order)
        Color color = Color::White();
        std::shared_ptr<Engine::Sprite> sprite;  // loaded with the data
    };

    std::string name;

    /// The data at a resource path; logs and gives an empty skeleton when missing or broken.
    static std::shared_ptr<SkeletonData> LoadAsset(const std::string& path);
    /// The sprite paths the bones at a resource path draw, once each, without
    /// loading them (so they can be decoded ahead); empty when missing or broken.
    static std::vector<std::string> AttachmentPaths(const std::string& path);
    /// Reads a skeleton document; bad bones or channels are logged and skipped.
    static std::shared_ptr<SkeletonData> FromJson(const nlohmann::json& document, const std::string& source);

    /// Adds a bone made in code; its parent must be added before it. Returns
    /// its index, or -1 (logged) for an empty, duplicate or slash-holding name.
    int AddBone(BoneData bone);
    /// Adds (or replaces) an animation made in code.
    SkeletonAnimationData& AddAnimation(std::string animationName);

    const std::vector<BoneData>& Bones() const { return bones; }
    int FindBoneIndex(std::string_view boneName) const;
    /// Path of a bone's object below the skeleton's root object ("hip/torso/head").
    std::string BonePath(int index) const;
    /// nullptr when there is no animation of that name.
    const SkeletonAnimationData* FindAnimation(std::string_view animationName) const;
    const std::vector<std::unique_ptr<SkeletonAnimationData>>& Animations() const { return animations; }

private:
    std::vector<BoneData> bones;
    std::vector<std::unique_ptr<SkeletonAnimationData>> animations;
};

}  // namespace Engine
