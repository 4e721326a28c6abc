#pragma once
#include <cstddef>
#include <functional>

namespace Engine {

/// A process-wide first-in-first-out queue of work for the main thread.
/// Enqueue is safe from any thread; the frame loop drains the queue once per
/// frame on the main thread. Work enqueued while draining runs next frame.
class MainThreadDispatcher {
public:
    static void Enqueue(std::function<void()> work);
    /// Runs everything queued before the call, in order; returns how many ran.
    /// An exception thrown by one item is logged and does not stop the rest.
    static std::size_t Drain();
    static std::size_t Pending();
    /// Drops everything queued (a World shutting down).
    static void Clear();
    /// True on the thread that last drained the queue or marked itself main.
    static bool IsMainThread();
    static void MarkMainThread();
};

}  // namespace Engine
