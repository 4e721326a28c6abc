/*
 * Swaps the authored, animator-driven character for a copy that plays animations by name.
 * PrepareCharacter makes the copy, keeps its skeleton data and mask setting and removes its
 * animator parts; the StartCharacterCopy routine then adds the new player, hides the authored
 * character and starts the looping animation "1". PlayCharacterWin plays on that copy, and does
 * nothing if the win comes before the player exists.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"

void LevelManager::PrepareCharacter() {
    if (!anim) return;
    Engine::GameObject* authored = anim->gameObject;
    Engine::GameObject* copy =
        Engine::GameObject::Instantiate(authored, authored->transform->Position(), 0.0f, transform);
    if (!copy) return;
    spineNew = copy;

    if (auto* driven = copy->GetComponent<Engine::SkeletonAnimator>()) {
        // Both values must be read before the component is destroyed: the routine hands them to
        // the new player, and PlayCharacterWin searches the same data.
        spineDataNew = driven->skeletonDataAsset;
        spineMaskNew = driven->maskInteraction;
        Engine::GameObject::Destroy(driven);
    }
    if (auto* copiedAnimator = copy->GetComponent<Engine::Animator>()) Engine::GameObject::Destroy(copiedAnimator);

    StartCoroutine(StartCharacterCopy(copy, authored));
}

Engine::Routine LevelManager::StartCharacterCopy(Engine::WeakRef<Engine::GameObject> copy,
                                                 Engine::WeakRef<Engine::GameObject> authored) {
    co_await Engine::WaitForSeconds{CHARACTER_SWAP_DELAY};
    // Either object may be destroyed during a wait, so the weak references are tested again after
    // each one.
    if (!copy) co_return;
    auto* own = copy->AddComponent<Engine::SkeletonAnimation>();
    own->skeletonDataAsset = spineDataNew;
    own->maskInteraction = spineMaskNew;
    // The authored character stays visible until the copy has its own player.
    if (authored) authored->SetActive(false);

    co_await Engine::WaitForSeconds{CHARACTER_IDLE_DELAY};
    if (!copy) co_return;
    if (auto* skeleton = copy->GetComponent<Engine::SkeletonAnimation>())
        skeleton->AnimationState().SetAnimation(0, "1", true);
}

void LevelManager::PlayCharacterWin() {
    // The copy is a child of this level, so it lives as long as this component.
    if (!spineNew || !spineDataNew) return;
    auto* skeleton = spineNew->GetComponent<Engine::SkeletonAnimation>();
    if (!skeleton) return;
    const LevelHost* host = LevelHost::Instance();
    const int level = host ? host->CurrentLevelNumber() : 0;

    // Level 12's character celebrates once; the others keep celebrating.
    const bool once = level == WIN_ONCE_LEVEL;
    // Tried in this order, and the first name the skeleton has is played. The third spelling is
    // tried only for looping levels; with no host the level counts as 0 and loops.
    std::vector<const char*> names = {"Winanimation", "WinAnimation"};
    if (!once) names.push_back("WinAanimation");
    for (const char* name : names) {
        if (spineDataNew->FindAnimation(name)) {
            skeleton->AnimationState().SetAnimation(0, name, !once);
            return;
        }
    }
}
