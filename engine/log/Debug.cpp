/*
 * Sends each logged line through one function, Write, which offers it to the capture sink and then
 * prints it to stderr if it reaches the current level. The level and the sink are atomics, so they
 * can be changed while other threads log.
 */
#include "engine/log/Debug.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <atomic>
#include <mutex>

namespace Engine {
namespace {

std::atomic<LogLevel> currentLevel{LogLevel::Info};
std::atomic<void (*)(LogLevel, std::string_view)> captureSink{nullptr};
// Lines arrive from workers too; the sink sees one at a time.
std::mutex sinkMutex;

// Built by the first line that passes the level check; a function-local static is initialised once
// even if several threads arrive together. Its own level is trace, so currentLevel alone decides
// what is printed.
spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("game");
        l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return *logger;
}

void Write(LogLevel level, std::string_view message) {
    if (auto sink = captureSink.load()) {
        // This mutex is not recursive: a sink that logged would try to lock it again on its own
        // thread.
        std::lock_guard lock(sinkMutex);
        sink(level, message);
    }
    // Filtering comes after the sink, so at level Warning an Info line is captured but not
    // printed.
    if (level < currentLevel.load()) return;
    switch (level) {
        // The message is an argument, not the format string, so braces in it print as they are.
        case LogLevel::Trace: Logger().trace("{}", message); break;
        case LogLevel::Debug: Logger().debug("{}", message); break;
        case LogLevel::Info: Logger().info("{}", message); break;
        case LogLevel::Warning: Logger().warn("{}", message); break;
        case LogLevel::Error: Logger().error("{}", message); break;
        case LogLevel::Off: break;
    }
}

}  // namespace

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }
void Debug::SetLevel(LogLevel level) { currentLevel.store(level); }
LogLevel Debug::GetLevel() { return currentLevel.load(); }
void Debug::SetCaptureSink(void (*sink)(LogLevel, std::string_view)) { captureSink.store(sink); }

// The match is exact and case-sensitive. An unknown name returns false and leaves `out` as it was.
bool Debug::ParseLevel(std::string_view text, LogLevel& out) {
    struct Entry {
        std::string_view name;
        LogLevel level;
    };
    static constexpr Entry entries[] = {{"trace", LogLevel::Trace},  {"debug", LogLevel::Debug},
                                        {"info", LogLevel::Info},    {"warning", LogLevel::Warning},
                                        {"warn", LogLevel::Warning}, {"error", LogLevel::Error},
                                        {"off", LogLevel::Off}};
    for (const auto& e : entries) {
        if (e.name == text) {
            out = e.level;
            return true;
        }
    }
    return false;
}

}  // namespace Engine
