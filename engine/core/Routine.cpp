/*
 * Implements the suspension side of timed sequences. Each awaiter records in the routine's shared
 * state what it waits for, and the scheduler later reads that record to decide when to resume.
 * Moving between threads works differently: the coroutine goes to the worker pool or the
 * main-thread dispatcher, and the off-main flag keeps the scheduler away until it is back.
 */
#include "engine/core/Routine.h"

#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"

namespace Engine {
namespace {

RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }

// Brings a routine that left the main thread back: it resumes, or ends
// quietly if it was stopped (its owner destroyed) meanwhile.
void ReturnToMain(std::shared_ptr<RoutineState> state, bool resume) {
    // The lambda shares ownership of the state, which therefore outlives removal from the
    // scheduler's lists.
    MainThreadDispatcher::Enqueue([state, resume] {
        state->offMain = false;
        if (!state->handle) return;
        if (!resume || state->stopped || state->done) {
            // Stopping a routine that is off the main thread only marks it, so its frame is
            // destroyed here.
            state->handle.destroy();
            state->handle = {};
            return;
        }
        if (World* w = World::CurrentOrNull()) w->Schedule().Resume(state);
    });
}

}  // namespace

void Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    RoutineState& s = StateOf(h);
    s.done = true;
    // A routine that finishes off the main thread has its frame destroyed by the dispatcher
    // instead of by Resume.
    if (s.offMain) ReturnToMain(s.self.lock(), false);
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("timed sequence threw: ") + e.what());
    } catch (...) {
        Debug::LogError("timed sequence threw an unknown exception");
    }
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    World& w = World::Current();
    s.wait = RoutineWait::Seconds;
    s.resumeAt = w.GameTime() + static_cast<double>(seconds);
    // Even a zero wait started in frame 10 is not ready before frame 11.
    s.resumeAfterFrame = w.FrameCount();
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::NextFrame;
    s.resumeAfterFrame = World::Current().FrameCount();
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const { StateOf(h).wait = RoutineWait::EndOfFrame; }

void WaitUntil::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::Until;
    s.until = condition;
}

void ToWorkerThread::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::OffMainThread;
    s.offMain = true;
    auto state = s.self.lock();
    // Counted before the work is queued, so WaitForWorkerParts also waits for a part that no
    // worker has picked up yet.
    state->workerSegments.fetch_add(1);
    WorkerPool::Run([state, h]() mutable {
        h.resume();
        state->workerSegments.fetch_sub(1);
    });
}

void ToMainThread::await_suspend(Routine::Handle h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::OffMainThread;
    s.offMain = true;
    ReturnToMain(s.self.lock(), true);
}

}  // namespace Engine
