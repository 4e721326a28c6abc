/*
 * Forwards handle calls to the shared TweenCore, whose state decides whether they still have an
 * effect. Settings are dropped once the core is no longer alive, while the queries keep answering
 * from its last state. Kill only marks the core and asks the owning module to sweep; the module
 * does the release.
 */
#include "engine/tween/Tween.h"

#include "engine/log/Debug.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenModule.h"

namespace Engine {

Tween::Tween(std::shared_ptr<TweenCore> c) : core(std::move(c)) {}

Tween& Tween::SetEase(Ease ease) {
    if (auto* c = core.get(); c && c->Alive()) c->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    TweenCore* c = core.get();
    if (!c || !c->Alive()) return *this;
    if (c->Started()) {
        Debug::LogWarning("Tween.SetLoops on a tween that is already running is ignored");
        return *this;
    }
    if (c->parent) {
        // Its length in the enclosing timeline was fixed when it was added.
        Debug::LogWarning("Tween.SetLoops on a tween inside a sequence is ignored; set loops before adding it");
        return *this;
    }
    // Only -1 means endless; 0 or -5 becomes a single pass.
    if (loops < 1 && loops != -1) loops = 1;
    c->loops = loops;
    c->loopType = type;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
    if (auto* c = core.get(); c && c->Alive()) c->onComplete = std::move(action);
    return *this;
}

Tween& Tween::SetLink(GameObject* object) {
    if (auto* c = core.get(); c && c->Alive()) c->LinkTo(object);
    return *this;
}

void Tween::Kill(bool complete) {
    TweenCore* c = core.get();
    if (!c || !c->Alive()) return;
    // The jump is skipped for a nested tween, whose position its sequence controls, for one being
    // advanced now, since its own callback would re-enter GotoTotal, and for endless loops, which
    // have no end to jump to.
    if (complete && !c->parent && !c->busy && c->loops >= 0 && c->CheckTargets()) {
        c->busy = true;
        c->GotoTotal(c->Total());
        c->busy = false;
    }
    // A jump that reached the end has set `complete`; leaving `killed` false then lets IsComplete
    // return true.
    if (!c->complete) c->killed = true;
    if (c->owner) c->owner->SweepSoon();
}

// Asks the root for lost targets without marking anything, so the answer turns false even before
// the next step kills the tween.
bool Tween::IsActive() const {
    TweenCore* c = core.get();
    return c && c->Alive() && !c->Root().TargetsGone();
}

// A nested tween never sets `complete` while it has a parent, so its end flag is used; Release
// copies that flag before it clears the parent.
bool Tween::IsComplete() const {
    TweenCore* c = core.get();
    return c && !c->killed && (c->parent ? c->AtEnd() : c->complete);
}

float Tween::Duration(bool includeLoops) const {
    TweenCore* c = core.get();
    if (!c) return 0.0f;
    return static_cast<float>(includeLoops ? c->Total() : c->duration);
}

float Tween::Elapsed() const {
    TweenCore* c = core.get();
    return c ? static_cast<float>(c->Position()) : 0.0f;
}

}  // namespace Engine
