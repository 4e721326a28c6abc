/*
 * Keeps log lines in one process-wide store that a plain function fills and the LogCapture methods
 * query. The constructor empties the store and installs that function as the sink; the destructor
 * removes it. Every access takes the store's mutex, which is not recursive, so a method holding it
 * must not call another one that locks.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

struct Captured {
    std::mutex mutex;
    std::vector<std::pair<Engine::LogLevel, std::string>> lines;
};

Captured& Store() {
    // A local static is built once, on first use, even if several threads log at the same time.
    static Captured captured;
    return captured;
}

void Sink(Engine::LogLevel level, std::string_view message) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    store.lines.emplace_back(level, std::string(message));
}

}  // namespace

LogCapture::LogCapture() {
    // Clearing before the sink is set drops an earlier capture's lines without losing new ones.
    Clear();
    Engine::Debug::SetCaptureSink(&Sink);
}

LogCapture::~LogCapture() { Engine::Debug::SetCaptureSink(nullptr); }

bool LogCapture::Contains(Engine::LogLevel level, std::string_view fragment) const {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    return std::any_of(store.lines.begin(), store.lines.end(), [&](const auto& line) {
        return line.first == level && line.second.find(fragment) != std::string::npos;
    });
}

std::size_t LogCapture::Count(std::string_view fragment) const {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    // Counts lines, not occurrences: "a" in the single line "banana" gives 1.
    return static_cast<std::size_t>(std::count_if(store.lines.begin(), store.lines.end(), [&](const auto& line) {
        return line.second.find(fragment) != std::string::npos;
    }));
}

std::vector<std::string> LogCapture::LinesStartingWith(const std::string& prefix) const {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    std::vector<std::string> found;
    for (const auto& [level, line] : store.lines) {
        // Searching backwards from position 0 tests the start of the line only.
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
}

int LogCapture::Warnings() const {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    int count = 0;
    for (const auto& [level, line] : store.lines) {
        if (level == Engine::LogLevel::Warning || level == Engine::LogLevel::Error) ++count;
    }
    return count;
}

std::string LogCapture::All() const {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    std::string all;
    for (const auto& [level, line] : store.lines) all += line + "\n";
    return all;
}

void LogCapture::Clear() {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    store.lines.clear();
}
