#include "services/AnalyticsCalls.h"

#include <atomic>
#include <functional>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/analytics/AnalyticsService.h"
#include "services/prefs/CorvanePlayerPrefs.h"

namespace ZendrikSDK {
namespace {

// Atomics so a stray read from another thread is not a data race; writes are
// refused off the main thread.
std::atomic<bool> analyticsReady{false};
std::atomic<bool> serverLogOn{false};
std::vector<std::function<void()>>& Deferred() {
    static std::vector<std::function<void()>> calls;
    return calls;
}

bool OnMainThread(const char* what) {
    if (Engine::MainThreadDispatcher::IsMainThread()) return true;
    Engine::Debug::LogError(std::string("AnalyticsCalls: ") + what + " called off the main thread; ignored");
    return false;
}

void WhenReady(std::function<void()> call) {
    if (analyticsReady.load()) {
        call();
    } else {
        Deferred().push_back(std::move(call));
    }
}

}  // namespace

bool AnalyticsCalls::AnalyticsReady() { return analyticsReady.load(); }

void AnalyticsCalls::AnalyticsReady(bool value) {
    if (!OnMainThread("AnalyticsReady")) return;
    analyticsReady.store(value);
    if (!value) return;
    auto calls = std::move(Deferred());
    Deferred().clear();
    for (auto& call : calls) call();
}

bool AnalyticsCalls::ServerLogOn() { return serverLogOn.load(); }

void AnalyticsCalls::ServerLogOn(bool value) {
    if (!OnMainThread("ServerLogOn")) return;
    serverLogOn.store(value);
}

void AnalyticsCalls::SetUserID(const std::string& /*uid*/) {
    if (!OnMainThread("SetUserID")) return;
    // The id current when the call is made, not the argument.
    WhenReady([] { Platform::AnalyticsService::SetUserId(std::to_string(CorvanePlayerPrefs::PlayerId())); });
}

void AnalyticsCalls::LogEventFirebase(const std::string& eventName, const Parameters& parameters) {
    if (!OnMainThread("LogEventFirebase")) return;
    WhenReady([eventName, parameters] { Platform::AnalyticsService::LogEvent(eventName, parameters); });
}

void AnalyticsCalls::Reset() {
    analyticsReady.store(false);
    serverLogOn.store(false);
    Deferred().clear();
}

}  // namespace ZendrikSDK
