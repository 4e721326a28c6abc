/*
 * Shows the skeleton animation named by the Animator's current state. Advance looks the animation
 * up when the state name changes, resets the pose, applies the animation at the state's time and
 * writes the result out. It keeps no clock of its own.
 */
#include "engine/anim/SkeletonAnimator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/ObjectInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace Engine {

void SkeletonAnimator::OnSkeletonChanged() {
    // `shown` points into the previous data, so it must go. Clearing `lookedUp` forces a fresh
    // search in the new data.
    shown = nullptr;
    lookedUp.clear();
    warnedFor.clear();
}

void SkeletonAnimator::Advance(float /*dt*/) {
    Refresh();
    if (!skeleton) return;
    Animator* a = animator.Get();
    if (!a || a->IsDestroyed()) {
        // Searched for again each frame while there is none, so an Animator added later is found.
        a = GetComponent<Animator>();
        animator = a;
    }
    const Animator::StateInfo state = a ? a->GetCurrentStateInfo() : Animator::StateInfo{};
    if (state.name != lookedUp) {
        lookedUp = state.name;
        shown = state.name.empty() ? nullptr : skeleton->Data().FindAnimation(state.name);
        if (!shown && !state.name.empty() && warnedFor != state.name) {
            warnedFor = state.name;
            Debug::LogWarning("SkeletonAnimator on \"" + PathOf(gameObject) + "\": skeleton \"" +
                              skeleton->Data().name + "\" has no animation \"" + state.name + "\"");
        }
    }
    // Apply writes keyed bones only; without this reset, bones moved by the previous animation
    // would stay where it left them.
    skeleton->SetToSetupPose();
    if (shown) {
        const float duration = shown->Duration();
        float t = 0.0f;
        if (duration > 0.0f) {
            if (state.loop) {
                t = std::fmod(state.time, duration);
                // fmod keeps the sign: a time of -0.25 in a run of 1 second gives -0.25, which
                // becomes 0.75.
                if (t < 0.0f) t += duration;
            } else {
                t = std::clamp(state.time, 0.0f, duration);
            }
        }
        shown->Apply(*skeleton, t);
    }
    Show();
}

void SkeletonAnimator::RegisterType() {
    TypeRegistry::Register<SkeletonAnimator>("SkeletonAnimator")
        .Field("skeletonDataAsset", &SkeletonAnimator::skeletonDataAsset)
        .Field("maskInteraction", &SkeletonAnimator::maskInteraction)
        .Field("sortingLayer", &SkeletonAnimator::sortingLayer)
        .Field("sortingOrder", &SkeletonAnimator::sortingOrder);
}

}  // namespace Engine
