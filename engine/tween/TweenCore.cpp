/*
 * Moves a tween along its time line, turning seconds into a pass number, eased progress and a call
 * to the subclass's Apply. GotoTotal is the entry point for both the module and an enclosing
 * sequence, and it calls Startup before the first Apply. A tree of nested tweens shares one fate
 * through its root: a lost target marks the root killed, and running loops notice that through
 * Dead after each step that may run callbacks.
 */
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/SafeCall.h"
#include "engine/tween/Easing.h"

namespace Engine {

double TweenCore::Total() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return duration * static_cast<double>(loops);
}

TweenCore& TweenCore::Root() {
    TweenCore* t = this;
    while (t->parent) t = t->parent;
    return *t;
}

// `released` is tested first: Release clears the parent, so a released nested tween would
// otherwise look like a live root.
bool TweenCore::Alive() {
    if (released) return false;
    TweenCore& root = Root();
    return !killed && !root.killed && !root.complete;
}

void TweenCore::Release() {
    if (parent) complete = completeFired;  // what a handle of a nested tween reports from now on
    released = true;
    parent = nullptr;
    owner = nullptr;
    onComplete = nullptr;
}

void TweenCore::LinkTo(GameObject* object) {
    link = WeakRef<GameObject>(object);
    hasLink = object != nullptr;
}

// hasLink tells a tween without a link from one whose linked object is gone; Get() alone could
// not.
bool TweenCore::TargetsGone() const {
    if (!hasLink) return false;
    GameObject* go = link.Get();
    return !go || go->IsDestroyed();
}

bool TweenCore::Involves(const GameObject* object) const { return hasLink && link.Id() == object->GetInstanceID(); }

bool TweenCore::CheckTargets() {
    TweenCore& root = Root();
    if (root.killed) return false;
    if (root.TargetsGone()) {
        root.killed = true;  // quietly: no further callbacks, no OnComplete
        return false;
    }
    return true;
}

// A backward pass mirrors progress before easing, so it retraces the same curve: 0.25 s into a 1 s
// yoyo pass evaluates the curve at 0.75. A zero-length pass goes straight to its end state.
void TweenCore::ApplyPass(double offset, long long passIndex) {
    const bool backward = loopType == LoopType::Yoyo && (passIndex % 2) == 1;
    double progress;
    if (duration > 0.0) progress = std::clamp(offset / duration, 0.0, 1.0);
    else progress = 1.0;
    if (backward) progress = 1.0 - progress;
    Apply(Easing::Evaluate(ease, static_cast<float>(progress)));
}

void TweenCore::GotoTotal(double t) {
    if (released || killed || Dead()) return;
    const double total = Total();
    t = std::clamp(t, 0.0, total);
    if (!started) {
        started = true;
        Startup();
    }
    // Differences below TIME_EPSILON do not count as moving backward. Going back also clears
    // completeFired, so a nested tween can finish, and fire OnComplete, again.
    if (t + TIME_EPSILON < position) {
        // Backward: a parent sequence rewinds or plays a yoyo pass.
        long long p = duration > 0.0 ? static_cast<long long>(std::floor(t / duration)) : 0;
        if (loops >= 0) p = std::min<long long>(p, loops - 1);
        pass = std::max<long long>(p, 0);
        completeFired = false;
        ApplyPass(t - static_cast<double>(pass) * duration, pass);
        position = t;
        return;
    }
    int crossed = 0;
    // With 1 s passes, a step from 0.9 to 2.5 applies the ends of passes 0 and 1, then pass 2 at
    // 0.5. Dead is checked again each round because callbacks may kill the tree.
    while (!Dead()) {
        if (duration > 0.0) {
            const double passEnd = static_cast<double>(pass + 1) * duration;
            if (t + TIME_EPSILON < passEnd) {
                ApplyPass(t - static_cast<double>(pass) * duration, pass);
                position = t;
                return;
            }
        }
        // This pass ends within the step: apply its end state before anything later.
        ApplyPass(duration, pass);
        if (Dead()) return;
        if (loops >= 0 && pass + 1 >= loops) {
            position = total;
            if (!completeFired) {
                completeFired = true;
                if (onComplete) SafeCall("tween OnComplete", onComplete);
            }
            // A nested tween stays open to rewinding by its sequence, so only a top-level one is
            // marked complete.
            if (!parent) complete = true;
            return;
        }
        ++pass;
        position = static_cast<double>(pass) * duration;
        BeginPass(loopType == LoopType::Restart);
        // Without this return an endless zero-length tween would never leave the loop.
        if (duration <= 0.0) return;  // a zero-length pass repeats once per step
        // For an endless 1 s tween moved to 5000, the 1001st crossing jumps to pass 5000. With
        // finite loops the last pass is the limit, so the normal ending code still runs.
        if (++crossed > MAX_PASSES_PER_STEP) {
            // A pathological step (huge dt on a tiny loop): skip to the pass containing t.
            pass = static_cast<long long>(std::floor(t / duration));
            if (loops >= 0) pass = std::min<long long>(pass, loops - 1);
            position = static_cast<double>(pass) * duration;
            BeginPass(loopType == LoopType::Restart);
            crossed = 0;
        }
    }
}

}  // namespace Engine
