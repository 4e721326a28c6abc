/*
 * Points the engine's capture sink at a static list, so only one instance should be live at a
 * time: a second would empty the first one's lines, and its destructor would detach the sink for
 * both.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Debug.h"

/// Captures developer log lines for the lifetime of the object.
class LogLines {
public:
    LogLines() {
        Lines().clear();
        Engine::Debug::SetCaptureSink(&Sink);
    }
    ~LogLines() { Engine::Debug::SetCaptureSink(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Counts matching lines, not matches: a line that holds the text twice adds 1.
    int Containing(std::string_view text) const {
        int n = 0;
        for (const auto& line : Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    // A static inside a function needs no separate definition, so the header can be included by
    // several sources that share one list.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(Engine::LogLevel, std::string_view message) { Lines().emplace_back(message); }
};
