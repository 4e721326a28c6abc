#include "engine/anim/AnimationTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"
#include "engine/data/TypeRegistry.h"

namespace Engine {

void RegisterAnimationTypes() {
    TypeRegistry::Register<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable)
        .Method("Play", &Animator::Play);
    TypeRegistry::Register<SkeletonAnimator>("SkeletonAnimator")
        .Field("skeletonDataAsset", &SkeletonAnimator::skeletonDataAsset)
        .Field("maskInteraction", &SkeletonAnimator::maskInteraction)
        .Field("sortingLayer", &SkeletonAnimator::sortingLayer)
        .Field("sortingOrder", &SkeletonAnimator::sortingOrder);
    TypeRegistry::Register<SkeletonAnimation>("SkeletonAnimation")
        .Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset)
        .Field("maskInteraction", &SkeletonAnimation::maskInteraction)
        .Field("sortingLayer", &SkeletonAnimation::sortingLayer)
        .Field("sortingOrder", &SkeletonAnimation::sortingOrder)
        .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
        .Field("startingLoop", &SkeletonAnimation::startingLoop)
        .Field("timeScale", &SkeletonAnimation::timeScale);
}

}  // namespace Engine
