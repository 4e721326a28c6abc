/*
 * Gives the settings tests a folder that cleans up after itself, whole-file reads, and a capture
 * of log lines. The capture registers a plain function as the sink, so its lines live in one
 * static list shared by all captures. Use one at a time: a new one clears the list, and the end of
 * any one removes the sink.
 */
#pragma once
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"

namespace Engine::Testing {

/// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // The counter separates folders within one process, the random number those of different
        // processes.
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("settings-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

/// The whole file as bytes ("" when missing).
inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Collects developer log lines while alive.
class LogCapture {
public:
    LogCapture() {
        Lines().clear();
        Debug::SetCaptureSink(&Record);
    }
    ~LogCapture() { Debug::SetCaptureSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(LogLevel level, std::string_view fragment) const {
        for (const auto& [lineLevel, text] : Lines()) {
            if (lineLevel == level && text.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    int Count(LogLevel level) const {
        int count = 0;
        for (const auto& line : Lines()) count += line.first == level ? 1 : 0;
        return count;
    }

private:
    static std::vector<std::pair<LogLevel, std::string>>& Lines() {
        static std::vector<std::pair<LogLevel, std::string>> lines;
        return lines;
    }
    // Copies the text, since the view may not outlive the call.
    static void Record(LogLevel level, std::string_view text) { Lines().emplace_back(level, std::string(text)); }
};

}  // namespace Engine::Testing
