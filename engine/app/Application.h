#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

/// Facts about the running app. Package identifier and version come from
/// build settings; the persistent data folder from --data-dir, the
/// GAME_DATA_DIR environment variable, or the platform's per-user data folder.
class Application {
public:
    static std::string Identifier();
    static std::string Version();
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(const std::filesystem::path& path);
    static RuntimePlatform Platform();
    static bool IsAndroid() { return Platform() == RuntimePlatform::Android; }
    /// Language of the device as an English name ("English", "French", ...).
    static std::string SystemLanguage();

    /// The link the app was opened with ("" if none).
    static std::string AbsoluteURL();
    /// Delivers a link as if it opened the app: sets AbsoluteURL and notifies
    /// every listener on the main thread.
    static void OpenLink(const std::string& url);
    /// The link the app was started with, before anything listens: sets
    /// AbsoluteURL only (no listener is told; they read it when they start).
    static void SetLaunchLink(const std::string& url);
    static int AddDeepLinkListener(std::function<void(const std::string&)> listener);
    static void RemoveDeepLinkListener(int id);

    /// Asks for the advertising identifier; the callback runs on the main
    /// thread (a later frame) with (id, trackingEnabled, error). Returns
    /// false when the platform cannot give one; the callback then never
    /// runs. Desktop has none, unless one is simulated.
    static bool RequestAdvertisingIdentifierAsync(
        std::function<void(const std::string&, bool, const std::string&)> callback);
    /// Desktop: the identifier RequestAdvertisingIdentifierAsync answers
    /// with (tests, --advertising-id); nullopt: none (the default).
    static void SimulateAdvertisingIdentifier(std::optional<std::string> identifier);
    /// Desktop: the simulated identifier comes with ad tracking limited (tests, --limit-ad-tracking).
    static void SimulateLimitAdTracking(bool limited);
};

}  // namespace Engine
