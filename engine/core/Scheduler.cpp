/*
 * Keeps delayed calls in a map sorted by due time and timed sequences in a list in start order,
 * with a second index by owner over both. The frame loop's run methods take what is due from the
 * main containers, while cancelling, stopping and asking go through the index, so both sides have
 * to be updated together. A routine's coroutine frame is destroyed as soon as nothing is executing
 * it, but its entry stays listed with an empty handle until the sweep at the end of RunRoutines.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/SafeCall.h"
#include "engine/log/Debug.h"

namespace Engine {

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& r : routines) {
        r->stopped = true;
        if (r->handle && !r->running) {
            r->handle.destroy();
            r->handle = {};
        }
    }
    routines.clear();
    invokes.clear();
    byOwner.clear();
}

const Scheduler::OwnerEntries* Scheduler::EntriesOf(const Component& owner) const {
    auto it = byOwner.find(owner.GetInstanceID());
    return it == byOwner.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- delayed calls

void Scheduler::AddInvoke(Component& owner, std::string name, double fireAt, std::function<void()> action) {
    // The growing counter makes keys unique and keeps calls with equal due times in scheduling
    // order.
    auto it = invokes
                  .emplace(InvokeKey{fireAt, invokeOrder++},
                           Invocation{&owner, owner.GetInstanceID(), std::move(name), std::move(action)})
                  .first;
    // Map iterators stay valid while other entries come and go, so the index can store them.
    byOwner[owner.GetInstanceID()].invokes.push_back(it);
}

void Scheduler::Unindex(std::uint64_t ownerId, InvokeQueue::iterator it) {
    auto found = byOwner.find(ownerId);
    if (found == byOwner.end()) return;
    std::erase(found->second.invokes, it);
    // An owner's record is dropped once it has neither calls nor routines left.
    if (found->second.Empty()) byOwner.erase(found);
}

void Scheduler::CancelInvokes(const Component& owner, std::string_view name, bool all) {
    auto found = byOwner.find(owner.GetInstanceID());
    if (found == byOwner.end()) return;
    auto& list = found->second.invokes;
    std::erase_if(list, [&](InvokeQueue::iterator it) {
        if (!all && it->second.name != name) return false;
        invokes.erase(it);
        return true;
    });
    if (found->second.Empty()) byOwner.erase(found);
}

bool Scheduler::HasInvoke(const Component& owner, std::string_view name) const {
    const OwnerEntries* e = EntriesOf(owner);
    if (!e) return false;
    return std::any_of(e->invokes.begin(), e->invokes.end(),
                       [&](InvokeQueue::iterator it) { return it->second.name == name; });
}

void Scheduler::RunInvokes(double gameTime) {
    // Take the due calls first: a call scheduled by one of them, even with no
    // delay, waits for the next run.
    std::vector<Invocation> due;
    // The small tolerance absorbs rounding in the clock: at 0.9999999999 a call due at 1.0 already
    // runs.
    while (!invokes.empty() && invokes.begin()->first.first <= gameTime + 1e-9) {
        auto it = invokes.begin();
        // Must come before the erase below, which invalidates the iterator the index is searched
        // for.
        Unindex(it->second.ownerId, it);
        due.push_back(std::move(it->second));
        invokes.erase(it);
    }
    for (auto& inv : due) {
        // An earlier call in this batch may have destroyed the owner, so the id is checked before
        // the pointer is followed.
        if (!Object::IsAlive(inv.owner, inv.ownerId) || inv.owner->IsDestroyed()) continue;
        SafeCall(inv.name.c_str(), inv.action);
    }
}

// ---------------------------------------------------------------- timed sequences

void Scheduler::AddRoutine(Component& owner, std::string name, Routine routine) {
    // Release gives up ownership of the frame, so from here each path must either destroy it or
    // store it in a state.
    Routine::Handle h = routine.Release();
    if (!h) return;
    if (owner.IsDestroyed() || !owner.gameObject || !owner.gameObject->ActiveInHierarchy()) {
        // Like engines do: a hidden object cannot start a sequence.
        Debug::LogWarning("StartCoroutine \"" + name + "\" on a hidden or destroyed object is ignored");
        h.destroy();
        return;
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = h;
    state->owner = &owner;
    state->ownerId = owner.GetInstanceID();
    state->name = std::move(name);
    // A weak reference, so the state does not keep itself alive; awaiters lock it when they need
    // shared ownership.
    state->self = state;
    // Has to be set before the first resume, because every awaiter reaches the state through the
    // promise.
    h.promise().state = state.get();
    routines.push_back(state);
    byOwner[state->ownerId].routines.push_back(state);
    Resume(state);  // runs to its first wait now
}

void Scheduler::Unindex(const std::shared_ptr<RoutineState>& state) {
    auto found = byOwner.find(state->ownerId);
    if (found == byOwner.end()) return;
    std::erase(found->second.routines, state);
    if (found->second.Empty()) byOwner.erase(found);
}

void Scheduler::StopRoutines(const Component& owner, std::string_view name, bool all) {
    auto found = byOwner.find(owner.GetInstanceID());
    if (found == byOwner.end()) return;
    for (auto& s : found->second.routines) {
        if (!all && s->name != name) continue;
        s->stopped = true;
        // A routine may stop itself, and its frame cannot be destroyed while it executes; Resume
        // does that once control returns. One that is off the main thread is left to the
        // dispatcher.
        if (s->handle && !s->running && !s->offMain) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

bool Scheduler::HasRoutine(const Component& owner, std::string_view name) const {
    const OwnerEntries* e = EntriesOf(owner);
    if (!e) return false;
    return std::any_of(e->routines.begin(), e->routines.end(), [&](const std::shared_ptr<RoutineState>& s) {
        return s->name == name && s->handle && !s->stopped && !s->done;
    });
}

void Scheduler::WaitForWorkerParts(const Component& owner) const {
    const OwnerEntries* e = EntriesOf(owner);
    if (!e) return;
    for (const auto& r : e->routines)
        while (r->workerSegments.load() > 0) std::this_thread::yield();
}

void Scheduler::Resume(const std::shared_ptr<RoutineState>& state) {
    // Calls for a finished, stopped or already running routine do nothing, so callers need not
    // check first.
    if (!state->handle || state->stopped || state->done || state->running) return;
    if (!Object::IsAlive(state->owner, state->ownerId) || state->owner->IsDestroyed()) return;
    state->running = true;
    // Reset first, because the routine sets its next wait while it runs.
    state->wait = RoutineWait::None;
    state->handle.resume();
    state->running = false;
    // A finished coroutine stays suspended at its final point and does not free itself, so its
    // frame is destroyed here, as is that of a routine stopped during its own run.
    if ((state->done || state->stopped) && !state->offMain && state->handle) {
        state->handle.destroy();
        state->handle = {};
    }
}

void Scheduler::RunRoutines(bool endOfFrame, double gameTime, std::uint64_t frameCount) {
    const std::size_t count = routines.size();  // routines started now wait for the next run
    for (std::size_t i = 0; i < count; ++i) {
        // Indexing and a copied pointer are needed because resuming can start another routine,
        // which may reallocate the list.
        std::shared_ptr<RoutineState> s = routines[i];
        if (!s->handle || s->stopped || s->offMain || s->running) continue;
        bool ready = false;
        switch (s->wait) {
            case RoutineWait::Seconds:
                // Both conditions must hold: a wait of 0.5 begun at time 2.0 in frame 7 ends in
                // the first frame after 7 whose time reaches 2.5.
                ready = !endOfFrame && frameCount > s->resumeAfterFrame && gameTime + 1e-9 >= s->resumeAt;
                break;
            case RoutineWait::NextFrame: ready = !endOfFrame && frameCount > s->resumeAfterFrame; break;
            case RoutineWait::EndOfFrame: ready = endOfFrame; break;
            case RoutineWait::Until: {
                if (endOfFrame) break;
                bool ok = false;
                // A condition that throws counts as not yet true and is asked again in the next
                // step; an empty one counts as true.
                SafeCall("WaitUntil", [&] { ok = !s->until || s->until(); });
                ready = ok;
                break;
            }
            default: break;
        }
        if (ready) Resume(s);
    }
    // Removal waits until the loop is over, so that the indices above stay valid.
    std::erase_if(routines, [this](const std::shared_ptr<RoutineState>& s) {
        if (s->handle) return false;
        Unindex(s);
        return true;
    });
}

}  // namespace Engine
