/*
 * Makes the animation component types known by calling each one's own static RegisterType in turn.
 */
#include "engine/anim/AnimationTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"

namespace Engine {

void RegisterAnimationTypes() {
    Animator::RegisterType();
    SkeletonAnimator::RegisterType();
    SkeletonAnimation::RegisterType();
}

}  // namespace Engine
