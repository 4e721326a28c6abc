#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

/// One stored value: an integer, a float or a text.
using SettingValue = std::variant<int, float, std::string>;

/// A SQLite-backed key-value store. All values are loaded into memory when the
/// store opens; each write goes through to the database (committed) before the
/// call returns. A corrupt or unreadable file is moved aside (the name gains
/// ".corrupt-<time>") with a developer log line, and a fresh store is used.
/// An empty path gives a memory-only store (nothing is written to disk), and so
/// does a file that cannot be created at all (with an error log line).
/// One store per file per process: two stores on one file do not see each
/// other's writes. Not thread-safe; used from the main thread.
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
    /// False when memory-only (empty path, or the file could not be used).
    bool IsPersistent() const { return db != nullptr; }

private:
    enum class OpenResult { Ok, Unreadable, Failed };

    OpenResult Open(std::string& error);
    void Load();
    void Close();
    bool MoveAside(const std::string& reason);
    bool Run(sqlite3_stmt* statement, std::string_view what);

    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    std::map<std::string, SettingValue, std::less<>> values;
};

}  // namespace Engine
