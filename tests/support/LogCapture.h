#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Debug.h"

/// Collects developer log lines, from any thread, while it exists (one at a
/// time per process).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// True when a line (at `level`) contains `fragment`.
    bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
    bool Contains(Engine::LogLevel level, std::string_view fragment) const;
    /// Number of lines that contain `fragment`.
    std::size_t Count(std::string_view fragment) const;
    /// Lines starting with `prefix`, in the order they were logged.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
    /// Number of warnings and errors logged.
    int Warnings() const;
    /// Every line joined by newlines (for failure messages).
    std::string All() const;
    /// Forgets the lines so far.
    void Clear();
};
