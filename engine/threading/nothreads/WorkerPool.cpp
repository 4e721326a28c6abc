// The pool of a build without threads (a browser page that is not
// cross-origin isolated has none): work runs at once on the calling thread.
// Everything queued is then finished when Run returns, so WaitIdle has
// nothing to wait for.
#include "engine/threading/WorkerPool.h"

#include <exception>
#include <string>

#include "engine/log/Debug.h"

namespace Engine {

void WorkerPool::Run(std::function<void()> work) {
    if (!work) return;
    try {
        work();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("worker task threw: ") + e.what());
    } catch (...) {
        Debug::LogError("worker task threw an unknown exception");
    }
}

void WorkerPool::WaitIdle() {}

std::size_t WorkerPool::ThreadCount() { return 0; }

}  // namespace Engine
