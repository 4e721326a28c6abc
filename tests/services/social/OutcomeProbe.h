#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/threading/MainThreadDispatcher.h"
#include "tests/services/network/CompletionProbe.h"

/// Counts the failure and success calls of one task and checks they ran on
/// the main thread. T is what the success callback receives; tasks whose
/// success takes nothing use SucceededWithoutValue.
template <class T = bool>
class OutcomeProbe {
public:
    struct State {
        int failures = 0;
        int successes = 0;
        bool offMainThread = false;
        std::string message;
        std::optional<T> value;
    };

    auto Failed() const {
        return [s = state](std::string message) {
            ++s->failures;
            s->message = std::move(message);
            if (!Engine::MainThreadDispatcher::IsMainThread()) s->offMainThread = true;
        };
    }
    auto Succeeded() const {
        return [s = state](T value) {
            ++s->successes;
            s->value = std::move(value);
            if (!Engine::MainThreadDispatcher::IsMainThread()) s->offMainThread = true;
        };
    }

    auto SucceededWithoutValue() const {
        return [s = state]() {
            ++s->successes;
            if (!Engine::MainThreadDispatcher::IsMainThread()) s->offMainThread = true;
        };
    }

    int Calls() const { return state->failures + state->successes; }
    /// Drains until a callback ran, then a little longer to catch a second one.
    bool Wait() const {
        const bool arrived = CompletionProbe::PumpUntil([this] { return Calls() > 0; });
        CompletionProbe::PumpFor(std::chrono::milliseconds(30));
        return arrived;
    }
    const State& operator*() const { return *state; }
    const State* operator->() const { return state.get(); }

private:
    std::shared_ptr<State> state = std::make_shared<State>();
};
