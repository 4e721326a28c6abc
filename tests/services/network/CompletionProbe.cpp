#include "tests/services/network/CompletionProbe.h"

#include <atomic>

#include "engine/threading/MainThreadDispatcher.h"

namespace {

std::atomic<int> completionCounter{0};
// The thread running PumpUntil/PumpFor: the one that drains the dispatcher.
std::atomic<std::thread::id> drainingThread{};

}  // namespace

CompletionProbe::CompletionProbe() : state(std::make_shared<State>()) {}

std::function<void(long, std::string, std::string)> CompletionProbe::Callback() const {
    return [s = state](long code, std::string message, std::string data) {
        std::lock_guard lock(s->mutex);
        ++s->calls;
        s->code = code;
        s->message = std::move(message);
        s->data = std::move(data);
        s->onDrainingThread = s->onDrainingThread && std::this_thread::get_id() == drainingThread.load() &&
                              Engine::MainThreadDispatcher::IsMainThread();
        if (s->order == 0) s->order = ++completionCounter;
    };
}

int CompletionProbe::Calls() const {
    std::lock_guard lock(state->mutex);
    return state->calls;
}

long CompletionProbe::Code() const {
    std::lock_guard lock(state->mutex);
    return state->code;
}

std::string CompletionProbe::Message() const {
    std::lock_guard lock(state->mutex);
    return state->message;
}

std::string CompletionProbe::Data() const {
    std::lock_guard lock(state->mutex);
    return state->data;
}

bool CompletionProbe::RanOnDrainingThread() const {
    std::lock_guard lock(state->mutex);
    return state->onDrainingThread;
}

int CompletionProbe::Order() const {
    std::lock_guard lock(state->mutex);
    return state->order;
}

bool CompletionProbe::Wait(std::chrono::milliseconds limit) const {
    return PumpUntil([this] { return Calls() > 0; }, limit);
}

bool CompletionProbe::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    drainingThread = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        Engine::MainThreadDispatcher::Drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CompletionProbe::PumpFor(std::chrono::milliseconds duration) {
    PumpUntil([] { return false; }, duration);
}
