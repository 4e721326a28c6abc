/*
 * Holds back calls to the mobile analytics service until a readiness flag is set. The public
 * logging methods wrap each service call in a closure with its own copies of the arguments;
 * CallOrDefer runs it at once or appends it to a first-in, first-out list, and setting the flag to
 * true drains that list. Gameplay records for the server log do not pass through this list.
 */
#include "analytics/GameAnalytics.h"

#include <cassert>
#include <deque>
#include <exception>

#include "analytics/DataGameplay.h"
#include "analytics/ServerAnalytics.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/analytics/AnalyticsService.h"
#include "services/prefs/CorvanePlayerPrefs.h"

namespace Analytics {
namespace {

// onFinishFirebaseInit: made on first use, never replaced.
std::deque<GameAnalytics::DeferredCall>& onFinishFirebaseInit() {
    static std::deque<GameAnalytics::DeferredCall> calls;
    return calls;
}
bool _isFirebaseInitialized = false;
// True while Drain is running. It makes CallOrDefer queue new calls and keeps a nested Drain from
// starting.
bool draining = false;

const char* PrefixOf(GAMEPLAY_STATE state) {
    switch (state) {
        case GAMEPLAY_STATE::WIN: return "win_level_";
        case GAMEPLAY_STATE::LOSE: return "lose_level_";
        case GAMEPLAY_STATE::REPLAY: return "replay_level_";
        case GAMEPLAY_STATE::PASS_FIRSTTIME: return "first_pass_level_";
        case GAMEPLAY_STATE::START_LEVEL: return "start_level_";
    }
    // Reached by a value that matches no case; the null result makes LogGammeplayData skip the
    // level event.
    return nullptr;
}

}  // namespace

bool GameAnalytics::isFirebaseInitialized() { return _isFirebaseInitialized; }

void GameAnalytics::isFirebaseInitialized(bool value) {
    assert(Engine::MainThreadDispatcher::IsMainThread() && "the analytics readiness flag is a main-thread flag");
    if (!Engine::MainThreadDispatcher::IsMainThread()) {
        // Release builds: never touch the list from another thread.
        Engine::Debug::LogError("GameAnalytics.isFirebaseInitialized written off the main thread; moved there");
        // The flag has not changed yet when this returns; it changes once the main thread runs the
        // queued step.
        Engine::MainThreadDispatcher::Enqueue([value] { isFirebaseInitialized(value); });
        return;
    }
    // False keeps the waiting calls and makes later ones wait too, until the flag is set to true
    // again.
    _isFirebaseInitialized = value;
    if (value) Drain();
}

void GameAnalytics::Drain() {
    if (draining) return;  // a deferred call set the flag again: the running drain goes on
    draining = true;
    auto& calls = onFinishFirebaseInit();
    while (!calls.empty()) {
        // Taken off the list before it runs, because the call may append to the same list, and one
        // that throws must not stay at the front.
        DeferredCall call = std::move(calls.front());
        calls.pop_front();
        // Exceptions stop here so that the loop goes on and draining is cleared at the end; left
        // set, it would make every later call wait.
        try {
            call();
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning(std::string("GameAnalytics: a deferred call failed: ") + e.what());
        } catch (...) {
            Engine::Debug::LogWarning("GameAnalytics: a deferred call failed");
        }
    }
    draining = false;
}

// Example: A and B are waiting and A logs C while it runs. C is appended behind B, so the service
// sees A, B, C.
void GameAnalytics::CallOrDefer(DeferredCall call) {
    // Until the drain has run, later calls wait behind the deferred ones.
    if (_isFirebaseInitialized && !draining) {
        call();
        return;
    }
    onFinishFirebaseInit().push_back(std::move(call));
}

void GameAnalytics::LogEventFirebase(const std::string& eventName, const std::vector<Parameter>& parameters) {
    // The closure needs its own list, since it may run long after the caller's vector is gone.
    std::vector<Parameter> list(parameters);
    list.emplace_back("test", "True");
    CallOrDefer([eventName, list = std::move(list)] { Platform::AnalyticsService::LogEvent(eventName, list); });
}

void GameAnalytics::LogFirebaseDirectly(const std::string& name) {
    CallOrDefer([name] { Platform::AnalyticsService::LogEvent(name); });
}

void GameAnalytics::SetUserID(const std::string&) {
    CallOrDefer(
        [] { Platform::AnalyticsService::SetUserId(std::to_string(ZendrikSDK::CorvanePlayerPrefs::PlayerId())); });
}

void GameAnalytics::LogGammeplayData(int level, GAMEPLAY_STATE gameState, bool forceSend) {
    if (const char* prefix = PrefixOf(gameState)) LogEventFirebase(prefix + std::to_string(level), {});
    (void)ServerAnalytics::LogAnalyticsGameplay(DataGameplay{level, gameState}, forceSend);
}

std::size_t GameAnalytics::DeferredCount() { return onFinishFirebaseInit().size(); }

void GameAnalytics::ResetForTesting() {
    _isFirebaseInitialized = false;
    draining = false;
    onFinishFirebaseInit().clear();
}

}  // namespace Analytics
