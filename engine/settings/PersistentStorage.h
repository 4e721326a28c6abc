#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

/// Keeps the persistent data folder between runs. On the desktop
/// (PersistentStorage.cpp) it is a folder on disk and nothing needs doing.
/// In a browser (browser/PersistentStorage.cpp) it is a memory file system
/// mirrored to IndexedDB: Open reads the mirror back before anything reads
/// the folder, and what is written is copied to the mirror shortly after it
/// is committed (debounced, SyncSchedule), when the page is hidden and when
/// it is left, so progress survives a reload. If the mirror cannot be read
/// at start, nothing is ever copied back over it (that would erase it): the
/// run keeps its data in memory only, with an error line.
class PersistentStorage {
public:
    /// Makes `folder` ready, then calls `start`. Desktop: at once, returning
    /// its result. Browser: once the mirror is read, from the page's event
    /// loop; the call itself does not return (main() hands over to the page's
    /// event loop, with the runtime kept alive).
    static int OpenThen(const std::filesystem::path& folder, std::function<int()> start);
    /// A file under the folder was written and committed (the settings store
    /// after each commit): it is copied soon. Main thread.
    static void NoteWritten(const std::filesystem::path& file);
    /// Copies what is unsaved now (the app is going to the background).
    static void FlushNow();
    /// The journal mode the settings database uses on this storage
    /// ("WAL" on disk; "MEMORY" in the browser, see its source).
    static const char* SettingsJournalMode();
};

}  // namespace Engine
