#pragma once
#include <filesystem>
#include <string>

namespace Analytics {

/// File operations of one server-log channel file. A write never leaves a
/// half-written file behind: the text goes to a sibling ".tmp" file, which is
/// flushed to disk, renamed over the old file, and the folder is synced. A
/// kill at any moment therefore leaves the old or the new file, whole.
///
/// A channel file that cannot be read (no rights, an I/O error, not a file)
/// is held: kept in place untouched, while the channel's records go to its
/// side file ("<file>.side"), until it reads again (ChannelWriter tries at
/// each write, Read at each launch). Then the two are merged, the side file's
/// records after the file's, and the side file goes once the merged file is
/// written. Which files are held is known process-wide.
class ChannelFile {
public:
    /// The steps of a write, for injected failures in tests.
    enum class Step { None, CreateFolder, Open, Write, Sync, Rename, SyncFolder };
    static constexpr int MAX_CORRUPT_COPIES = 3;

    /// The channel's text at a load. A missing file gives "" and is no
    /// failure. A file that cannot be read is held: the text is its side
    /// file's, or "" with `failed` set and `error` the reason when there is
    /// none. A side file beside a file that reads is merged into the text
    /// (duplicates left by a kill between the merged write and the side
    /// file's removal dropped).
    static std::string Read(const std::filesystem::path& file, bool& failed, std::string& error);
    /// The bytes of one file only; missing gives "" and no failure.
    static std::string ReadFile(const std::filesystem::path& file, bool& failed, std::string& error);
    /// Replaces the file with `content` (creating its folder); false with
    /// `error` set when any step failed, and the old file is then untouched.
    static bool Write(const std::filesystem::path& file, const std::string& content, std::string& error);
    /// Moves a bad file to "<file>.corrupt-1", shifting older copies up and
    /// keeping at most MAX_CORRUPT_COPIES. Returns the new name ("" on failure).
    static std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error);
    /// As MoveAside, but the file stays in place (it is written over soon).
    static std::filesystem::path CopyAside(const std::filesystem::path& file, std::string& error);

    static std::filesystem::path SidePath(const std::filesystem::path& file);
    /// True while `file` could not be read: writes go to its side file.
    static bool IsHeld(const std::filesystem::path& file);
    /// `file` read again: the next successful write of it removes the side file.
    static void Release(const std::filesystem::path& file);
    /// Forgets what earlier loads learnt of `file` (a channel takes its file anew).
    static void Forget(const std::filesystem::path& file);
    /// After a successful write of `file`: removes a side file merged into it.
    static void DropMergedSide(const std::filesystem::path& file);
    /// Removes "<file>*.tmp" files that writes cut short by a kill left behind.
    static void RemoveStaleTemporaries(const std::filesystem::path& file);

    /// Tests: make every write fail at `step` until set back to Step::None.
    static void FailAtForTesting(Step step);
    /// Tests: make every read of `file` fail until set to an empty path.
    static void FailReadsForTesting(const std::filesystem::path& file);
};

}  // namespace Analytics
