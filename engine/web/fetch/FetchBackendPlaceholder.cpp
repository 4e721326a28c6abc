// Stands in for the browser's request backend until it lands: every request
// fails (code 0) through the dispatcher, the way a refused connection does.
#include <string>
#include <utility>

#include "engine/threading/MainThreadDispatcher.h"
#include "engine/web/WebRequestWorker.h"

namespace Engine {

struct WebRequestWorker::Transfer {};

WebRequestWorker& WebRequestWorker::Instance() {
    static WebRequestWorker worker;
    return worker;
}

WebRequestWorker::WebRequestWorker() = default;
WebRequestWorker::~WebRequestWorker() = default;

void WebRequestWorker::Add(Job job) {
    if (!job.onComplete) return;
    MainThreadDispatcher::Enqueue([onComplete = std::move(job.onComplete)]() mutable {
        onComplete(0, std::string("no web request backend in this build"), std::string());
    });
}

void WebRequestWorker::Shutdown() {}

std::size_t WebRequestWorker::InFlight() const { return 0; }

}  // namespace Engine
