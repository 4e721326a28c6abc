#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// The backend's base address ("https://host:port", optionally with a path
/// prefix): a deployment setting, put in front of every request target that
/// has no scheme of its own. Sources, first that gives a value wins:
///   1. Set() (the app's --backend option),
///   2. the environment variable GAME_BACKEND_URL,
///   3. "backend.json" ({"url": "..."}) in the persistent data folder.
/// A value that is not an http or https address with a host, or that holds a
/// space, a control character or a user:password part, is refused with a
/// warning (which never repeats credentials) and the next source is tried. All members are thread-safe.
class BackendAddress {
public:
    static constexpr const char* ENVIRONMENT_VARIABLE = "GAME_BACKEND_URL";
    static constexpr const char* CONFIG_FILE_NAME = "backend.json";

    /// Explicit base address; wins over every other source. "" removes it.
    static void Set(std::string url);
    /// The base address in effect, or "" when none is configured. The
    /// environment and the file are read once, on first need.
    static std::string Get();
    /// Forgets what was read from the environment and the file, so the next
    /// Get reads them again (the data folder or the environment changed).
    static void Reload();

    /// True when `target` starts with a URL scheme ("http://", "https://", ...).
    static bool HasScheme(std::string_view target);
    /// The full address for `target`: unchanged when it has a scheme, else
    /// the base address joined to it with exactly one "/" between them.
    /// Without a base address for a path-only target: nullopt, and `error`
    /// says why.
    static std::optional<std::string> Resolve(const std::string& target, std::string& error);
};

}  // namespace Engine
