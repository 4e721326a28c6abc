/*
 * Forwards each analytics call to the hook installed for it, or falls back to a default when that
 * hook is empty. The two readiness flags fall back to atomics kept here, while the other calls are
 * dropped with a log line. Setters and actions check for the main thread before they touch a hook;
 * the flag getters do not.
 */
#include "services/AnalyticsCalls.h"

#include <atomic>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"

namespace ZendrikSDK {
namespace {

// Atomics so a stray read from another thread is not a data race; writes are
// refused off the main thread.
std::atomic<bool> analyticsReady{false};
std::atomic<bool> serverLogOn{false};

AnalyticsCalls::Hooks& Installed() {
    // Built on first use, so the hooks are ready even if Install runs during static
    // initialisation.
    static AnalyticsCalls::Hooks hooks;
    return hooks;
}

bool OnMainThread(const char* what) {
    if (Engine::MainThreadDispatcher::IsMainThread()) return true;
    Engine::Debug::LogError(std::string("AnalyticsCalls: ") + what + " called off the main thread; ignored");
    return false;
}

void NotInstalled(const std::string& what) {
    Engine::Debug::Log("AnalyticsCalls: no analytics layer installed; " + what + " dropped");
}

}  // namespace

// Swaps the whole set, so hooks from an earlier call do not linger. Flag values stored here before
// are not passed on to the new hooks.
void AnalyticsCalls::Install(Hooks hooks) { Installed() = std::move(hooks); }

bool AnalyticsCalls::AnalyticsReady() {
    // Getter and setter hooks are looked up separately, so install them as a pair: with only the
    // setter, a value goes to the layer while this still returns the local flag.
    if (Installed().analyticsReady) return Installed().analyticsReady();
    return analyticsReady.load();
}

void AnalyticsCalls::AnalyticsReady(bool value) {
    if (!OnMainThread("AnalyticsReady")) return;
    if (Installed().setAnalyticsReady) Installed().setAnalyticsReady(value);
    else analyticsReady.store(value);
}

bool AnalyticsCalls::ServerLogOn() {
    if (Installed().serverLogOn) return Installed().serverLogOn();
    return serverLogOn.load();
}

void AnalyticsCalls::ServerLogOn(bool value) {
    if (!OnMainThread("ServerLogOn")) return;
    if (Installed().setServerLogOn) Installed().setServerLogOn(value);
    else serverLogOn.store(value);
}

void AnalyticsCalls::SetUserID(const std::string& uid) {
    if (!OnMainThread("SetUserID")) return;
    if (Installed().setUserId) Installed().setUserId(uid);
    else NotInstalled("SetUserID");
}

void AnalyticsCalls::LogEventFirebase(const std::string& eventName, const Parameters& parameters) {
    if (!OnMainThread("LogEventFirebase")) return;
    if (Installed().logEventFirebase) Installed().logEventFirebase(eventName, parameters);
    else NotInstalled("event \"" + eventName + "\"");
}

void AnalyticsCalls::SetupSessionTimeCount() {
    if (!OnMainThread("SetupSessionTimeCount")) return;
    if (Installed().setupSessionTimeCount) Installed().setupSessionTimeCount();
    else NotInstalled("the session counters");
}

void AnalyticsCalls::Reset() {
    // The local flags are cleared even when hooks are installed, so no old value shows if the
    // hooks are later replaced by empty ones. The hooks themselves stay.
    analyticsReady.store(false);
    serverLogOn.store(false);
    if (Installed().reset) Installed().reset();
}

}  // namespace ZendrikSDK
