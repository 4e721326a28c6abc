#pragma once
#include <filesystem>
#include <string>

namespace Analytics {

/// File operations of one server-log channel file. A write never leaves a
/// half-written file behind: the text goes to a sibling ".tmp" file, which is
/// flushed to disk, renamed over the old file, and the folder is synced. A
/// kill at any moment therefore leaves the old or the new file, whole.
class ChannelFile {
public:
    /// The steps of a write, for injected failures in tests.
    enum class Step { None, CreateFolder, Open, Write, Sync, Rename, SyncFolder };
    static constexpr int MAX_CORRUPT_COPIES = 3;

    /// The whole file text. A missing file gives "" and is no failure; a file
    /// that cannot be read gives "" with `failed` set and `error` the reason.
    static std::string Read(const std::filesystem::path& file, bool& failed, std::string& error);
    /// Replaces the file with `content` (creating its folder); false with
    /// `error` set when any step failed, and the old file is then untouched.
    static bool Write(const std::filesystem::path& file, const std::string& content, std::string& error);
    /// Moves a bad file to "<file>.corrupt-1", shifting older copies up and
    /// keeping at most MAX_CORRUPT_COPIES. Returns the new name ("" on failure).
    static std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error);

    /// Tests: make every write fail at `step` until set back to Step::None.
    static void FailAtForTesting(Step step);
};

}  // namespace Analytics
