#pragma once
#include <string>
#include <string_view>

namespace Engine {

/// Files the player asked for (a copy of their data): where the platform puts
/// them so the player can take them. The desktop build (UserFiles.cpp) writes
/// into the data folder; the browser build (browser/UserFiles.cpp) hands the
/// bytes to the page as a download.
class UserFiles {
public:
    struct Saved {
        bool ok = false;
        /// What the player is told: the file's path, or the download's name.
        std::string shownAs;
        /// Why it failed ("" on success).
        std::string error;
    };

    /// Saves `bytes` under `fileName` (a plain name, no folders: anything
    /// else is refused). Replaces an earlier file of that name. Main thread.
    static Saved Save(std::string_view fileName, std::string_view bytes);
    /// True for a name of letters, digits, '-', '_' and '.', not starting with a dot.
    static bool IsPlainName(std::string_view fileName) {
        if (fileName.empty() || fileName.size() > 128 || fileName.front() == '.') return false;
        for (const char c : fileName) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                               c == '_' || c == '.';
            if (!plain) return false;
        }
        return true;
    }
};

}  // namespace Engine
