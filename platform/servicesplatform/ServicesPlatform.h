#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

/// Result of the services platform's dependency check.
enum class DependencyStatus { Available, UnavailableMissing, UnavailableOther };
std::string_view DependencyStatusName(DependencyStatus status);

/// How the stand-in's dependency check turns out: Ok (available at once),
/// Repairable (missing until repaired) or Broken (no repair helps).
enum class ServicesPlatformOutcome { Ok, Repairable, Broken };
/// "ok", "repairable", "broken"; false for other text.
bool ParseServicesPlatformOutcome(std::string_view text, ServicesPlatformOutcome& out);

/// The services platform's default app object.
struct ServicesApp {
    std::string name;
};

/// Stand-in for the mobile services platform: the dependency check and
/// repair, the default app, and the dynamic-link and push-message
/// notifications. The outcome of the check is a setting (Configure, or the
/// environment variable OUTCOME_ENVIRONMENT_VARIABLE; default Ok).
///
/// Threads, as the real platform has them: CheckDependenciesAsync answers on
/// the main thread (a later frame, through the dispatcher); the repair's
/// completion runs on a worker thread. Listeners are called on the thread
/// that delivers (the main thread for DeliverDynamicLink from game code).
/// Thread-safe.
class ServicesPlatform {
public:
    static constexpr const char* OUTCOME_ENVIRONMENT_VARIABLE = "GAME_SERVICES_PLATFORM";
    static constexpr const char* DEFAULT_APP_NAME = "[DEFAULT]";

    using CheckCallback = std::function<void(DependencyStatus)>;
    using LinkListener = std::function<void(const std::string& url)>;
    using TokenListener = std::function<void(const std::string& token)>;
    using MessageListener = std::function<void(const std::string& message)>;

    static void Configure(ServicesPlatformOutcome outcome);
    static ServicesPlatformOutcome Outcome();

    static void CheckDependenciesAsync(CheckCallback onChecked);
    /// The check, synchronous, on the calling thread.
    static DependencyStatus CheckDependencies();
    /// Repairs what it can; `onDone` runs on a worker thread.
    static void FixDependenciesAsync(std::function<void()> onDone);
    static ServicesApp DefaultInstance();

    static void AddDynamicLinkListener(LinkListener listener);
    static void AddTokenReceivedListener(TokenListener listener);
    static void AddMessageReceivedListener(MessageListener listener);
    /// A dynamic link arriving (tests, the app's link option).
    static void DeliverDynamicLink(const std::string& url);
    static int DynamicLinkListenerCount();
    static int PushListenerCount();

    /// A fresh process: outcome from the environment, nothing repaired, no
    /// listeners.
    static void Reset();

private:
    struct State;
    static State& GetState();
};

}  // namespace Platform
