#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Coroutine.h"

namespace Engine {

class Component;
struct RoutineState;

/// A timed sequence: a C++20 coroutine owned by a component and resumed by
/// the frame loop. Write it as a member function returning Routine and start
/// it with Component::StartCoroutine. Take parameters by value, never by
/// reference, and do not write it as a capturing lambda: the frame outlives
/// the call that created it.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = o.handle;
            o.handle = {};
        }
        return *this;
    }
    ~Routine() {
        if (handle) handle.destroy();
    }
    Handle Release() {
        Handle h = handle;
        handle = {};
        return h;
    }

private:
    Handle handle;
};

/// What a suspended routine waits for.
enum class RoutineWait { None, Seconds, NextFrame, EndOfFrame, Until, OffMainThread };

/// Book-keeping of one running routine (engine-internal).
struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::uint64_t ownerId = 0;
    std::string name;
    RoutineWait wait = RoutineWait::None;
    double resumeAt = 0.0;
    std::uint64_t resumeAfterFrame = 0;
    std::function<bool()> until;
    bool running = false;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<bool> offMain{false};
    std::atomic<int> workerSegments{0};  // parts running on a worker right now
    std::weak_ptr<RoutineState> self;
};

/// Resume after `seconds` of game time (the first frame at or past it; never
/// in the same frame).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume in the next frame's sequence step.
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume at the end of this frame, after tweens and before deferred destroys.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume in the first sequence step in which `condition` returns true.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Continue on a worker thread. Until the routine comes back with
/// ToMainThread it must not touch scene objects or stored settings, and it
/// must never wait for the main thread: destroying the owner waits for the
/// worker part to reach its next suspension, so the owner's members stay
/// valid while that part runs.
struct ToWorkerThread {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Continue on the main thread (through the dispatcher, in a later frame).
/// A routine whose owner was destroyed meanwhile ends there quietly.
struct ToMainThread {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace Engine
