#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/settings/SettingValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

/// A SQLite-backed key-value store. All values are loaded into memory when the
/// store opens; each write goes through to the database (committed) before the
/// call returns. The journal is a write-ahead log in exclusive locking mode (no
/// -shm file; the file stays locked while the store is open) with
/// synchronous=NORMAL: a commit costs microseconds and survives a killed
/// process (only a power cut may lose the last commits). In a browser the
/// journal is kept in memory and each commit is reported to PersistentStorage,
/// which copies the file to IndexedDB.
///
/// Only a file that opens and fails its integrity check (or is not a settings
/// database, or is empty) is corrupt: every value that still reads in it is
/// read (SettingsSalvage), it is moved aside (the name gains
/// ".corrupt-<time>") with a developer log line, and a fresh store is used,
/// holding the values read, with a line saying how many. A file that cannot be
/// opened for writing (no rights, read-only folder, full disk, locked) is left
/// in place, never written over: its values are read without writing when that
/// is possible, and changes are kept in memory. Once the file opens, the
/// changes merge with what it holds (SettingsMerge: progress only moves
/// forward). Every write that cannot reach the disk logs one
/// error line and stays pending; each later write (or Flush) retries all that
/// is pending, so the changes land once the disk can take them again.
///
/// An empty path gives a memory-only store (nothing is written to disk).
/// One store per file per process. Not thread-safe; used from the main thread.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<SettingValue> Get(std::string_view key) const;
    /// Replaces the key's value (and its type). Durable on return; a failed
    /// disk write keeps the value in memory and logs an error.
    void Set(std::string_view key, SettingValue value);
    bool Has(std::string_view key) const;
    void Delete(std::string_view key);
    void DeleteAll();

    /// Every key with its value, sorted by key (for state dumps and tools).
    const std::map<std::string, SettingValue, std::less<>>& All() const { return values; }
    const std::filesystem::path& File() const { return file; }
    /// False when memory-only (empty path, or the file cannot be written now).
    bool IsPersistent() const { return db != nullptr; }
    /// Changes not yet on disk (their writes failed); retried by every write.
    std::size_t PendingWrites() const { return dirtyKeys.size() + (dirtyAll ? 1 : 0); }
    /// Retries the pending writes now; true when nothing is pending afterwards.
    bool Flush();

private:
    enum class OpenResult { Ok, Corrupt, Unwritable };

    /// `atLaunch`: the file as the last run left it (an empty one is damage).
    OpenResult Open(std::string& error, bool atLaunch);
    /// Puts the values read from a damaged file into the fresh store.
    void CarryOver(std::map<std::string, SettingValue, std::less<>> salvaged);
    /// Reads the values of a file that cannot be opened for writing.
    bool LoadReadOnly(std::string& error);
    void Close();
    bool MoveAside(const std::string& reason);
    /// Writes what is pending; on failure logs one line naming `what`.
    bool Persist(std::string_view what);
    bool WritePending(std::string& error);

    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    std::map<std::string, SettingValue, std::less<>> values;
    std::set<std::string, std::less<>> dirtyKeys;  // written or deleted since the last successful write
    bool dirtyAll = false;                         // a DeleteAll not yet on disk
};

}  // namespace Engine
