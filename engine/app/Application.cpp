/*
 * Answers questions about the running app from build macros, the environment, ICU and one
 * mutex-guarded state holding the data folder, the latest link and the link listeners. OpenLink
 * stores a link at once and then tells the listeners through the main thread's queue, while
 * SetLaunchLink stops after storing it. The simulated advertising identity has its own state and
 * mutex, and its answer goes through the same queue.
 */
#include "engine/app/Application.h"

#include <unicode/locid.h>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/threading/MainThreadDispatcher.h"

#ifndef GAME_PACKAGE_ID
#define GAME_PACKAGE_ID "com.example.game"
#endif
#ifndef GAME_VERSION
#define GAME_VERSION "0.0.0"
#endif

namespace Engine {
namespace {

struct AppState {
    std::mutex mutex;
    std::filesystem::path dataPath;
    std::string url;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> linkListeners;
    int nextId = 1;
};

// Built on the first call, so it is ready even for callers that run during static initialisation.
AppState& AppStateInstance() {
    static AppState s;
    return s;
}

std::filesystem::path DefaultDataPath() {
    // A variable that is set but empty counts as unset. This folder is used exactly as given,
    // without the package id that the fallbacks below append.
    if (const char* env = std::getenv("GAME_DATA_DIR"); env && *env) return env;
    // The platform's per-user data folder (XDG on Linux).
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
    else base = std::filesystem::temp_directory_path();
    // With HOME=/home/player, no XDG_DATA_HOME and the default package id, this gives
    // /home/player/.local/share/com.example.game.
    return base / GAME_PACKAGE_ID;
}

}  // namespace

std::string Application::Identifier() { return GAME_PACKAGE_ID; }
std::string Application::Version() { return GAME_VERSION; }

std::filesystem::path Application::PersistentDataPath() {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    // Worked out on the first request and then kept, so later changes to the environment have no
    // effect. Setting an empty path makes the next request work it out again.
    if (s.dataPath.empty()) s.dataPath = DefaultDataPath();
    return s.dataPath;
}

void Application::SetPersistentDataPath(const std::filesystem::path& path) {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    s.dataPath = path;
}

RuntimePlatform Application::Platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

std::string Application::SystemLanguage() {
    // ICU's default locale follows LANG / LC_ALL; its English display name is
    // what players' devices report ("English", "French", ...).
    icu::Locale locale = icu::Locale::getDefault();
    icu::UnicodeString name;
    // Only the language code is kept, so fr_CA and fr_FR both come out as "French".
    icu::Locale(locale.getLanguage()).getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    return out.empty() ? "Unknown" : out;
}

std::string Application::AbsoluteURL() {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    return s.url;
}

void Application::SetLaunchLink(const std::string& url) {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    s.url = url;
}

void Application::OpenLink(const std::string& url) {
    {
        auto& s = AppStateInstance();
        std::lock_guard lock(s.mutex);
        s.url = url;
    }
    // The link is captured by value: the caller's string may be gone when the task runs, and a
    // later OpenLink may have replaced the stored one.
    MainThreadDispatcher::Enqueue([url] {
        auto& s = AppStateInstance();
        std::vector<std::function<void(const std::string&)>> listeners;
        {
            // Listeners are copied under the lock and called after it is released. The mutex is
            // not recursive, so a listener that reads AbsoluteURL or removes itself would
            // otherwise deadlock.
            std::lock_guard lock(s.mutex);
            for (auto& [id, fn] : s.linkListeners) listeners.push_back(fn);
        }
        for (auto& fn : listeners) fn(url);
    });
}

int Application::AddDeepLinkListener(std::function<void(const std::string&)> listener) {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    s.linkListeners.emplace_back(s.nextId, std::move(listener));
    // Returns the id just stored, then moves the counter on; the lock is still held, so two
    // threads cannot get the same id.
    return s.nextId++;
}

void Application::RemoveDeepLinkListener(int id) {
    auto& s = AppStateInstance();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.linkListeners, [id](const auto& p) { return p.first == id; });
}

namespace {
std::mutex& SimulatedAdvertisingMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& SimulatedAdvertisingIdentifier() {
    static std::optional<std::string> identifier;
    return identifier;
}
bool& SimulatedLimitAdTracking() {
    static bool limited = false;
    return limited;
}
}  // namespace

bool Application::RequestAdvertisingIdentifierAsync(
    std::function<void(const std::string&, bool, const std::string&)> callback) {
    if (!callback) return false;
    std::optional<std::string> simulated;
    bool limited = false;
    {
        std::lock_guard lock(SimulatedAdvertisingMutex());
        simulated = SimulatedAdvertisingIdentifier();
        limited = SimulatedLimitAdTracking();
    }
    // Desktop platforms have no advertising identifier of their own.
    if (!simulated) return false;
    // The flag turns round here: limited = true reaches the callback as tracking enabled = false,
    // with the identifier still passed along. Both values were copied under the lock, so later
    // Simulate calls do not change a pending answer.
    MainThreadDispatcher::Enqueue([callback, id = *simulated, limited] { callback(id, !limited, ""); });
    return true;
}

void Application::SimulateAdvertisingIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(SimulatedAdvertisingMutex());
    SimulatedAdvertisingIdentifier() = std::move(identifier);
}

void Application::SimulateLimitAdTracking(bool limited) {
    std::lock_guard lock(SimulatedAdvertisingMutex());
    SimulatedLimitAdTracking() = limited;
}

}  // namespace Engine
