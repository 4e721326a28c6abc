#pragma once
#include <vector>

#include "engine/core/WeakRef.h"
#include "engine/core/WorldModule.h"

namespace Engine {

class Animator;
class SkeletonComponent;

/// Advances the enabled animators, then the skeletons (an animator-driven
/// skeleton reads its animator's state of the same frame), by the frame's
/// game time. Components join while they are shown and enabled.
class AnimationModule : public WorldModule {
public:
    /// The module of the current World, or nullptr (nothing animates without it).
    static AnimationModule* Current();

    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Add(SkeletonComponent& skeleton);
    void Remove(SkeletonComponent& skeleton);

    void OnAnimate(World& world, float dt) override;

private:
    std::vector<WeakRef<Animator>> animators;
    std::vector<WeakRef<SkeletonComponent>> skeletons;
    bool adopted = false;
};

}  // namespace Engine
