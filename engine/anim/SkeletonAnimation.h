#pragma once
#include <string>

#include "engine/anim/AnimationState.h"
#include "engine/anim/SkeletonComponent.h"

namespace Engine {

/// A skeleton that plays its own animations through an AnimationState
/// (tracks, queues, completion events), advanced every frame by the
/// frame's game time times `timeScale`.
class SkeletonAnimation : public SkeletonComponent {
public:
    static void RegisterType();

    /// Set on track 0 when the skeleton is made (empty: nothing).
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1.0f;

    /// The state of this skeleton; it looks animations up in the current data.
    Engine::AnimationState& AnimationState();

    void Advance(float dt) override;

protected:
    void OnSkeletonChanged() override;

private:
    Engine::AnimationState state;
};

}  // namespace Engine
