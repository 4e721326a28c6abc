/*
 * Holds the top-level tweens of a World and advances them from the game clock on each animation
 * step. While that loop runs, new tweens wait in a second list and removals are only marked; Sweep
 * then drops the finished ones and merges the lists. Killing and sweeping are separate steps so
 * that callbacks may start or kill tweens without disturbing the loop. Tweens moved into a
 * sequence are skipped here, since the sequence drives them.
 */
#include "engine/tween/TweenModule.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "engine/tween/TweenCore.h"

namespace Engine {
namespace {
// A busy tween is kept even if killed, so a Kill from its own callback does not release the
// function that is still running.
bool Finished(const std::shared_ptr<TweenCore>& t) {
    return !t->busy && (t->killed || t->complete || t->parent || t->Released());
}
}  // namespace

TweenModule::TweenModule() = default;

// Release also clears the owner, so handles that outlive the module do not call back into it.
TweenModule::~TweenModule() {
    for (auto* list : {&active, &added})
        for (auto& t : *list) {
            t->killed = true;
            t->Release();
        }
}

TweenModule& TweenModule::Of(World& world) {
    if (auto* m = world.GetModule<TweenModule>()) return *m;
    Debug::Log("TweenModule added to the World on first use");
    return *world.AddModule(std::make_unique<TweenModule>());
}

// A tween started from a callback during OnAnimate goes to `added` and is first advanced on the
// next step, measured from `now`.
void TweenModule::Add(std::shared_ptr<TweenCore> core, double now) {
    core->owner = this;
    core->startTime = now;
    (playing ? added : active).push_back(std::move(core));
}

void TweenModule::Detach(TweenCore& core) {
    // Now owned by a sequence: the sweep drops it from the top level (parent is set).
    core.owner = nullptr;
}

void TweenModule::OnAnimate(World& world, float /*dt*/) {
    // Positions come from the game clock, not from summed steps, so a tween
    // and a WaitForSeconds of the same length end in the same frame.
    const double now = world.GameTime();
    playing = true;
    // `active` does not change during this loop: Add fills the other list and SweepSoon does
    // nothing while `playing` is set.
    for (std::size_t i = 0; i < active.size(); ++i) {
        std::shared_ptr<TweenCore> t = active[i];  // keeps it alive through its callbacks
        if (t->killed || t->complete || t->parent || t->Released()) continue;
        if (!t->CheckTargets()) continue;
        t->busy = true;
        t->GotoTotal(now - t->startTime);
        t->busy = false;
    }
    playing = false;
    Sweep();
}

// A sequence answers Involves for its children too, so losing one child's object kills the whole
// sequence.
void TweenModule::OnObjectDestroyed(GameObject& object) {
    bool any = false;
    for (auto* list : {&active, &added})
        for (auto& t : *list)
            if (!t->killed && !t->parent && t->Involves(&object)) {
                t->killed = true;
                any = true;
            }
    if (any) SweepSoon();
}

// During OnAnimate nothing needs to be done, because it ends with a sweep of its own.
void TweenModule::SweepSoon() {
    if (!playing) Sweep();
}

void TweenModule::Sweep() {
    std::vector<std::shared_ptr<TweenCore>> done;
    auto split = [&done](std::vector<std::shared_ptr<TweenCore>>& list) {
        // The stable partition keeps the remaining tweens in the order they were added, which is
        // also the order they are advanced in.
        auto it = std::stable_partition(list.begin(), list.end(), [](const auto& t) { return !Finished(t); });
        for (auto d = it; d != list.end(); ++d) done.push_back(std::move(*d));
        list.erase(it, list.end());
    };
    split(active);
    split(added);
    active.insert(active.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    added.clear();
    // Released after the lists are consistent: a callback's destructor may do anything.
    for (auto& t : done)
        if (!t->parent) t->Release();
}

// Marked tweens can stay listed until the next sweep, so the flags are tested instead of using the
// list sizes.
std::size_t TweenModule::ActiveCount() const {
    std::size_t n = 0;
    for (auto* list : {&active, &added})
        for (const auto& t : *list)
            if (!t->killed && !t->complete && !t->parent && !t->Released()) ++n;
    return n;
}

// Returns the number of top-level entries killed: a sequence with three tweens of the object
// counts once. OnComplete does not run.
int TweenModule::KillTweensOf(const GameObject* object) {
    if (!object) return 0;
    int n = 0;
    for (auto* list : {&active, &added})
        for (auto& t : *list)
            if (!t->killed && !t->complete && !t->parent && t->Involves(object)) {
                t->killed = true;
                ++n;
            }
    if (n) SweepSoon();
    return n;
}

bool TweenModule::IsTweening(const GameObject* object) const {
    if (!object) return false;
    for (auto* list : {&active, &added})
        for (const auto& t : *list)
            if (!t->killed && !t->complete && !t->parent && !t->Released() && t->Involves(object)) return true;
    return false;
}

nlohmann::json TweenModule::Summary() const {
    nlohmann::json list = nlohmann::json::array();
    for (auto* l : {&active, &added})
        for (const auto& t : *l)
            if (!t->killed && !t->complete && !t->parent && !t->Released()) list.push_back(t->Describe());
    // The size is read before the list is moved, as braced initialisers are evaluated from left to
    // right.
    return {{"active", list.size()}, {"tweens", std::move(list)}};
}

}  // namespace Engine
