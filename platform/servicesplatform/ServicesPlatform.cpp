/*
 * Keeps one process-wide state that decides how a dependency check turns out and holds the
 * registered listeners. The configured outcome and a repaired flag together give the check's
 * answer, so a repairable platform reports missing until a repair has run and available
 * afterwards. The asynchronous calls do their work on the worker pool; the check posts its answer
 * to the main-thread dispatcher, while the repair calls back on the worker itself. One mutex
 * guards the state, and callbacks run with it released.
 */
#include "platform/servicesplatform/ServicesPlatform.h"

#include <cstdlib>
#include <optional>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"

namespace Platform {

struct ServicesPlatform::State {
    std::mutex mutex;
    std::optional<ServicesPlatformOutcome> configured;
    bool repaired = false;
    std::vector<LinkListener> linkListeners;
    std::vector<TokenListener> tokenListeners;
    std::vector<MessageListener> messageListeners;
};

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "Unknown";
}

// Matches whole lower-case words only and leaves out untouched on false, which lets Outcome keep
// its preset Ok. "Ok" or "ok " is rejected.
bool ParseServicesPlatformOutcome(std::string_view text, ServicesPlatformOutcome& out) {
    if (text == "ok") out = ServicesPlatformOutcome::Ok;
    else if (text == "repairable") out = ServicesPlatformOutcome::Repairable;
    else if (text == "broken") out = ServicesPlatformOutcome::Broken;
    else return false;
    return true;
}

ServicesPlatform::State& ServicesPlatform::GetState() {
    static State state;
    return state;
}

void ServicesPlatform::Configure(ServicesPlatformOutcome outcome) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.configured = outcome;
    // A new outcome starts unrepaired, so Repairable reports missing again even after an earlier
    // repair.
    s.repaired = false;
}

ServicesPlatformOutcome ServicesPlatform::Outcome() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // Once set, the value is kept, so a later change to the environment variable has no effect
    // until Reset.
    if (s.configured) return *s.configured;
    ServicesPlatformOutcome outcome = ServicesPlatformOutcome::Ok;
    if (const char* text = std::getenv(OUTCOME_ENVIRONMENT_VARIABLE)) {
        if (!ParseServicesPlatformOutcome(text, outcome)) {
            Engine::Debug::LogWarning(std::string("ServicesPlatform: ") + OUTCOME_ENVIRONMENT_VARIABLE + "=\"" + text +
                                      "\" is not ok, repairable or broken; using ok");
        }
    }
    s.configured = outcome;
    return outcome;
}

DependencyStatus ServicesPlatform::CheckDependencies() {
    // Outcome locks the same non-recursive mutex, so it has to return before the lock below is
    // taken.
    const ServicesPlatformOutcome outcome = Outcome();
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    switch (outcome) {
        case ServicesPlatformOutcome::Ok: return DependencyStatus::Available;
        case ServicesPlatformOutcome::Repairable:
            return s.repaired ? DependencyStatus::Available : DependencyStatus::UnavailableMissing;
        case ServicesPlatformOutcome::Broken: return DependencyStatus::UnavailableOther;
    }
    return DependencyStatus::UnavailableOther;
}

void ServicesPlatform::CheckDependenciesAsync(CheckCallback onChecked) {
    Engine::WorkerPool::Run([onChecked = std::move(onChecked)] {
        const DependencyStatus status = CheckDependencies();
        Engine::MainThreadDispatcher::Enqueue([onChecked, status] {
            if (onChecked) onChecked(status);
        });
    });
}

void ServicesPlatform::FixDependenciesAsync(std::function<void()> onDone) {
    Engine::WorkerPool::Run([onDone = std::move(onDone)] {
        // Read before the inner block, because Outcome takes the mutex itself. Only Repairable
        // sets the flag; for Ok and Broken the call still finishes and reports done.
        const bool repairable = Outcome() == ServicesPlatformOutcome::Repairable;
        {
            State& s = GetState();
            std::lock_guard lock(s.mutex);
            if (repairable) s.repaired = true;
        }
        // Tells that the attempt ended, not that it succeeded, so a caller has to check the
        // dependencies again.
        if (onDone) onDone();
    });
}

ServicesApp ServicesPlatform::DefaultInstance() { return ServicesApp{DEFAULT_APP_NAME}; }

void ServicesPlatform::AddDynamicLinkListener(LinkListener listener) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.linkListeners.push_back(std::move(listener));
}

void ServicesPlatform::AddTokenReceivedListener(TokenListener listener) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.tokenListeners.push_back(std::move(listener));
}

void ServicesPlatform::AddMessageReceivedListener(MessageListener listener) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.messageListeners.push_back(std::move(listener));
}

void ServicesPlatform::DeliverDynamicLink(const std::string& url) {
    std::vector<LinkListener> listeners;
    {
        State& s = GetState();
        std::lock_guard lock(s.mutex);
        // Copied under the lock and called outside it, so a listener may add listeners or call
        // Reset without deadlock; one added during delivery first hears the next link.
        listeners = s.linkListeners;
    }
    for (const auto& listener : listeners) {
        if (listener) listener(url);
    }
}

int ServicesPlatform::DynamicLinkListenerCount() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.linkListeners.size());
}

int ServicesPlatform::PushListenerCount() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.tokenListeners.size() + s.messageListeners.size());
}

void ServicesPlatform::Reset() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // With this empty, the next Outcome reads the environment again.
    s.configured.reset();
    s.repaired = false;
    s.linkListeners.clear();
    s.tokenListeners.clear();
    s.messageListeners.clear();
}

}  // namespace Platform
