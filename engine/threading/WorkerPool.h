#pragma once
#include <cstddef>
#include <functional>

namespace Engine {

/// A process-wide pool of worker threads (started on first use, sized to the
/// processor count minus one, at least two). Work runs in no particular order.
class WorkerPool {
public:
    static void Run(std::function<void()> work);
    /// Blocks until every queued and running item has finished.
    static void WaitIdle();
    static std::size_t ThreadCount();
};

}  // namespace Engine
