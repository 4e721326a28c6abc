#pragma once
#include <string>
#include <vector>

#include "engine/log/Debug.h"

/// Collects developer log lines while it exists (one at a time per process).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Lines starting with `prefix`, in the order they were logged.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
    /// Number of warnings and errors logged.
    int Warnings() const;
    /// Every line joined by newlines (for failure messages).
    std::string All() const;
};
