/*
 * Captures developer log lines into one process-wide list that tests can search. The constructor
 * empties the list and then installs a static sink; the destructor removes the sink but leaves the
 * recorded lines. Queries, clearing and the sink share the list under one mutex, so lines may
 * arrive from another thread while a test is counting. Because that state is static, a second
 * recorder would wipe the first one's lines, and whichever is destroyed first ends capture for
 * both.
 */
#pragma once
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"

namespace SdkTest {

/// Records developer log lines (from any thread) while it lives.
class LogRecorder {
public:
    LogRecorder() {
        // Emptied before the sink goes in, so a line logged right after installation is not lost.
        Clear();
        Engine::Debug::SetCaptureSink(&Sink);
    }
    ~LogRecorder() { Engine::Debug::SetCaptureSink(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    /// True when a line at `level` (or any level) contains `fragment`.
    static bool Contains(std::string_view fragment) { return Count(fragment) > 0; }
    static bool Contains(Engine::LogLevel level, std::string_view fragment) {
        std::lock_guard lock(Mutex());
        return std::any_of(Lines().begin(), Lines().end(), [&](const auto& line) {
            return line.first == level && line.second.find(fragment) != std::string::npos;
        });
    }
    static std::size_t Count(std::string_view fragment) {
        std::lock_guard lock(Mutex());
        return static_cast<std::size_t>(std::count_if(Lines().begin(), Lines().end(), [&](const auto& line) {
            return line.second.find(fragment) != std::string::npos;
        }));
    }
    static void Clear() {
        std::lock_guard lock(Mutex());
        Lines().clear();
    }

private:
    static void Sink(Engine::LogLevel level, std::string_view message) {
        std::lock_guard lock(Mutex());
        Lines().emplace_back(level, std::string(message));
    }
    // Not recursive: a method holding this lock must not call another one that takes it.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::pair<Engine::LogLevel, std::string>>& Lines() {
        static std::vector<std::pair<Engine::LogLevel, std::string>> lines;
        return lines;
    }
};

}  // namespace SdkTest
