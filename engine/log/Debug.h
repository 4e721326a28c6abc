#pragma once
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };

/// The developer log (spdlog). Never shown to players.
class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void SetLevel(LogLevel level);
    static LogLevel GetLevel();
    /// Parses "trace", "debug", "info", "warning"/"warn", "error", "off".
    static bool ParseLevel(std::string_view text, LogLevel& out);
    /// Tests may capture what is logged: every line goes to the sink too, one
    /// line at a time whatever thread logs it. The sink must not log.
    static void SetCaptureSink(void (*sink)(LogLevel, std::string_view));
};

}  // namespace Engine
