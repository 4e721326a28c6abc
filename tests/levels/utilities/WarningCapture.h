/*
 * Hooks a static sink into the developer log for the lifetime of one object and keeps the text of
 * messages at Warning level or above. The lines live in one static list, because the sink has no
 * object to write to.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Debug.h"

namespace UtilitiesTest {

/// Collects warnings and errors written to the developer log while alive.
class WarningCapture {
public:
    WarningCapture() {
        // The list outlives the object, so lines of an earlier capture have to go before the sink
        // is set. Keep one capture alive at a time, as they share the list and the sink.
        Lines().clear();
        Engine::Debug::SetCaptureSink(&Sink);
    }
    ~WarningCapture() { Engine::Debug::SetCaptureSink(nullptr); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    const std::vector<std::string>& Warnings() const { return Lines(); }
    bool Any() const { return !Lines().empty(); }

private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(Engine::LogLevel level, std::string_view message) {
        if (level >= Engine::LogLevel::Warning) Lines().emplace_back(message);
    }
};

}  // namespace UtilitiesTest
