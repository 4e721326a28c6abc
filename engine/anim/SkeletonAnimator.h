#pragma once
#include <string>

#include "engine/anim/SkeletonComponent.h"
#include "engine/core/WeakRef.h"

namespace Engine {

class Animator;
class SkeletonAnimationData;

/// A skeleton posed by the Animator on the same object: the animator's
/// current state names the skeleton animation to show, at the state's time
/// (wrapped when the state loops, held at the end otherwise). A state with
/// no animation of its name (logged once) shows the setup pose.
class SkeletonAnimator : public SkeletonComponent {
public:
    static void RegisterType();

    void Advance(float dt) override;
    /// The animation shown in the last frame, or nullptr.
    const SkeletonAnimationData* CurrentAnimation() const { return shown; }

protected:
    void OnSkeletonChanged() override;

private:
    WeakRef<Animator> animator;
    std::string lookedUp;  // state name `shown` was found for
    std::string warnedFor;
    const SkeletonAnimationData* shown = nullptr;
};

}  // namespace Engine
