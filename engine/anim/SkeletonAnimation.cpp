/*
 * Plays animations on a skeleton by running an AnimationState. Each Advance rebuilds the skeleton
 * if its data changed, moves the state on, applies it to the pose and then writes the pose to the
 * objects.
 */
#include "engine/anim/SkeletonAnimation.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

AnimationState& SkeletonAnimation::AnimationState() {
    // Picks up newly assigned data first, so the caller gets a state that already looks names up
    // in it.
    Refresh();
    return state;
}

void SkeletonAnimation::OnSkeletonChanged() {
    state.SetData(skeleton ? skeletonDataAsset : nullptr);
    // Must follow SetData, since the name is looked up in the new data.
    if (skeleton && !startingAnimation.empty()) state.SetAnimation(0, startingAnimation, startingLoop);
    if (skeleton) state.Apply(*skeleton);
}

void SkeletonAnimation::Advance(float dt) {
    Refresh();
    if (!skeleton) return;
    state.Update(dt * timeScale);
    if (!skeleton) return;  // a callback may have taken the data away
    state.Apply(*skeleton);
    Show();
}

void SkeletonAnimation::RegisterType() {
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
