#include "engine/anim/AnimationModule.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonComponent.h"
#include "engine/core/SafeCall.h"
#include "engine/core/World.h"

namespace Engine {
namespace {

template <class T>
void AddOnce(std::vector<WeakRef<T>>& list, T& item) {
    const WeakRef<T> ref(&item);
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}

template <class T>
void Clear(std::vector<WeakRef<T>>& list, T& item) {
    const WeakRef<T> ref(&item);
    // Only marked here: the list may be walked right now; OnAnimate sweeps.
    for (auto& entry : list)
        if (entry == ref) entry = WeakRef<T>();
}

template <class T>
void Sweep(std::vector<WeakRef<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const WeakRef<T>& r) { return !r; }), list.end());
}

}  // namespace

AnimationModule* AnimationModule::Current() {
    World* world = World::CurrentOrNull();
    return world ? world->GetModule<AnimationModule>() : nullptr;
}

void AnimationModule::Add(Animator& animator) { AddOnce(animators, animator); }
void AnimationModule::Remove(Animator& animator) { Clear(animators, animator); }
void AnimationModule::Add(SkeletonComponent& skeleton) { AddOnce(skeletons, skeleton); }
void AnimationModule::Remove(SkeletonComponent& skeleton) { Clear(skeletons, skeleton); }

void AnimationModule::OnAnimate(World& world, float dt) {
    if (!adopted) {
        // Objects enabled before the module was added never joined.
        adopted = true;
        for (Animator* a : world.FindObjectsOfType<Animator>())
            if (a->IsActiveAndEnabled()) Add(*a);
        for (SkeletonComponent* s : world.FindObjectsOfType<SkeletonComponent>())
            if (s->IsActiveAndEnabled()) Add(*s);
    }
    // Index loops over the count at the start: an animator may show objects
    // whose animators join now and first move next frame.
    const std::size_t animatorCount = animators.size();
    for (std::size_t i = 0; i < animatorCount; ++i) {
        Animator* a = animators[i].Get();
        if (!a || a->IsDestroyed() || !a->IsActiveAndEnabled()) continue;
        SafeCall("Animator", [a, dt] { a->Advance(dt); });
    }
    const std::size_t skeletonCount = skeletons.size();
    for (std::size_t i = 0; i < skeletonCount; ++i) {
        SkeletonComponent* s = skeletons[i].Get();
        if (!s || s->IsDestroyed() || !s->IsActiveAndEnabled()) continue;
        SafeCall("Skeleton", [s, dt] { s->Advance(dt); });
    }
    Sweep(animators);
    Sweep(skeletons);
}

}  // namespace Engine
