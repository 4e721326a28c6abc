#pragma once
#include <memory>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/Component.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteMaskInteraction.h"

namespace Engine {

/// What both skeleton components share: the data, the draw settings that
/// apply to every sprite of the character, and the live Skeleton with its
/// bone objects. The skeleton is made at Awake; data given later (a
/// component added in code, then its data set) is picked up on the next
/// access or frame. A disabled skeleton component holds its pose.
class SkeletonComponent : public Component {
public:
    std::shared_ptr<SkeletonData> skeletonDataAsset;
    /// For every sprite of the character (a search glass's mask shows characters inside it).
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
    SortingLayer sortingLayer;
    /// Added to each attachment's draw order.
    int sortingOrder = 0;

    /// The live skeleton, or nullptr without data.
    Engine::Skeleton* Skeleton();
    /// (Re)makes the skeleton from `skeletonDataAsset`; with `overwrite` also when the data did not change.
    void Initialize(bool overwrite = false);
    bool IsValid() const { return skeleton != nullptr; }

    /// Moves the pose on by `dt` and shows it (AnimationModule calls it).
    virtual void Advance(float dt) = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    /// After a new skeleton was made (the data changed).
    virtual void OnSkeletonChanged() {}
    /// Makes the skeleton when the data changed since it was made.
    void Refresh();
    void Show() const;

    std::unique_ptr<Engine::Skeleton> skeleton;

private:
    std::shared_ptr<SkeletonData> builtFrom;
};

}  // namespace Engine
