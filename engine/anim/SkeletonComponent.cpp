/*
 * Builds the live skeleton from the assigned data and rebuilds it when that data is swapped, which
 * Refresh detects by comparing with `builtFrom`. Enabling and disabling adds the component to the
 * AnimationModule and removes it.
 */
#include "engine/anim/SkeletonComponent.h"

#include "engine/anim/AnimationModule.h"
#include "engine/core/ObjectInfo.h"

namespace Engine {

Skeleton* SkeletonComponent::Skeleton() {
    Refresh();
    return skeleton.get();
}

void SkeletonComponent::Initialize(bool overwrite) {
    if (!overwrite && skeletonDataAsset == builtFrom && (skeleton || !skeletonDataAsset)) return;
    // Set before OnSkeletonChanged runs, so a Refresh made from there sees the data as current and
    // does not build again.
    builtFrom = skeletonDataAsset;
    skeleton.reset();
    if (skeletonDataAsset && gameObject && !IsPendingDestroy(gameObject)) {
        skeleton = std::make_unique<Engine::Skeleton>(skeletonDataAsset);
        skeleton->Realise(*gameObject);
    }
    // Also called when no skeleton was made, so subclasses can let go of the old data.
    OnSkeletonChanged();
    Show();
}

void SkeletonComponent::Refresh() {
    if (skeletonDataAsset != builtFrom) Initialize(true);
}

void SkeletonComponent::Show() const {
    if (skeleton) skeleton->WriteToObjects(maskInteraction, sortingLayer, sortingOrder);
}

void SkeletonComponent::Awake() { Initialize(); }

void SkeletonComponent::OnEnable() {
    if (auto* module = AnimationModule::Current()) module->Add(*this);
}

void SkeletonComponent::OnDisable() {
    if (auto* module = AnimationModule::Current()) module->Remove(*this);
}

}  // namespace Engine
