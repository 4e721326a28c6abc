#include "engine/settings/SettingsStore.h"

#include <sqlite3.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "engine/log/Debug.h"
#include "engine/settings/PersistentStorage.h"
#include "engine/settings/SettingsMerge.h"
#include "engine/settings/SettingsSalvage.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// A busy file belongs to someone else for a moment; waiting longer would stall the frame.
constexpr int BUSY_TIMEOUT_MS = 250;
constexpr std::string_view CORRUPT_SUFFIX = ".corrupt-";

// Floats are compared by their bit pattern, as they are stored.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool SameValue(const SettingValue& a, const SettingValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) return FloatBits(*f) == FloatBits(std::get<float>(b));
    return a == b;
}

// Owns a one-shot statement used while opening.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

SettingsSalvage::Column ColumnOf(sqlite3_stmt* row, int index) {
    SettingsSalvage::Column column;
    switch (sqlite3_column_type(row, index)) {
        case SQLITE_INTEGER:
            column.kind = SettingsSalvage::Column::Kind::Integer;
            column.integer = sqlite3_column_int64(row, index);
            break;
        case SQLITE_TEXT:
            column.kind = SettingsSalvage::Column::Kind::Text;
            column.text = ColumnText(row, index);
            break;
        case SQLITE_FLOAT: column.kind = SettingsSalvage::Column::Kind::Real; break;
        case SQLITE_BLOB: column.kind = SettingsSalvage::Column::Kind::Blob; break;
        default: break;
    }
    return column;
}

// A row written by this code always decodes; anything else was edited or damaged.
bool ReadValue(sqlite3_stmt* row, SettingValue& out) {
    return SettingsSalvage::ToValue(ColumnOf(row, 1), ColumnOf(row, 2), out);
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    sqlite3_bind_text64(statement, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

bool IsCorruption(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Every row of the settings table into `values`; false with `rc` set when reading failed.
bool LoadRows(sqlite3* db, std::map<std::string, SettingValue, std::less<>>& values, int& skipped, int& rc) {
    Statement select;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &select.handle, nullptr);
    if (rc != SQLITE_OK) return false;
    while ((rc = sqlite3_step(select.handle)) == SQLITE_ROW) {
        SettingValue value;
        if (sqlite3_column_type(select.handle, 0) != SQLITE_TEXT || !ReadValue(select.handle, value)) {
            ++skipped;
            continue;
        }
        values.emplace(ColumnText(select.handle, 0), std::move(value));
    }
    return rc == SQLITE_DONE;
}

// A file name as a SQLite URI path ("%", "?" and "#" would end or change it).
std::string UriPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char HEX[] = "0123456789ABCDEF";
            out += '%';
            out += HEX[static_cast<unsigned char>(c) >> 4];
            out += HEX[static_cast<unsigned char>(c) & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the settings of one database file without writing anything beside it.
bool ReadOnce(const std::string& uri, std::map<std::string, SettingValue, std::less<>>& values, int& skipped,
              std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        std::map<std::string, SettingValue, std::less<>> read;
        int readSkipped = 0;
        if (LoadRows(db, read, readSkipped, rc)) {
            values = std::move(read);
            skipped = readSkipped;
        }
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path storeFile) : file(std::move(storeFile)) {
    if (file.empty()) return;
    std::string error;
    OpenResult result = Open(error, true);
    if (result == OpenResult::Corrupt) {
        // What still reads comes along into the fresh store: progress is not reset by one broken page.
        std::error_code ec;
        bool complete = false;
        SettingsSalvage::Values salvaged;
        if (fs::is_regular_file(file, ec)) salvaged = SettingsSalvage::Read(file, complete);
        if (MoveAside(error)) {
            result = Open(error, false);
            if (result == OpenResult::Ok) {
                CarryOver(std::move(salvaged));
                return;
            }
        }
        values = std::move(salvaged);
        Debug::LogError("SettingsStore: cannot use \"" + file.string() + "\" (" + error + "); " +
                        std::to_string(values.size()) +
                        " value(s) read from it are kept in memory only for this run, with every change");
        return;
    }
    if (result == OpenResult::Ok) return;
    // Not corrupt, only not writable now: show what it holds, keep it in place.
    std::string readError;
    std::error_code ec;
    if (fs::exists(file, ec) && LoadReadOnly(readError)) {
        Debug::LogError("SettingsStore: cannot write \"" + file.string() + "\" (" + error + "); read " +
                        std::to_string(values.size()) +
                        " value(s) from it, changes are kept in memory only until a write succeeds");
    } else {
        Debug::LogError("SettingsStore: cannot use \"" + file.string() + "\" (" + error +
                        (readError.empty() ? "" : "; reading it failed: " + readError) +
                        "); the file is left as it is and settings are kept in memory only until a write succeeds");
    }
}

SettingsStore::~SettingsStore() { Close(); }

std::optional<SettingValue> SettingsStore::Get(std::string_view key) const {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::Has(std::string_view key) const { return values.find(key) != values.end(); }

void SettingsStore::Set(std::string_view key, SettingValue value) {
    auto it = values.find(key);
    // Games re-store unchanged values often; the disk already holds this one
    // (or it is pending and retried with the next write).
    if (it != values.end() && SameValue(it->second, value)) return;
    if (it != values.end()) {
        it->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
    if (file.empty()) return;
    dirtyKeys.emplace(key);
    Persist(key);
}

void SettingsStore::Delete(std::string_view key) {
    const auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    if (file.empty()) return;
    dirtyKeys.emplace(key);
    Persist(key);
}

void SettingsStore::DeleteAll() {
    values.clear();
    if (file.empty()) return;
    dirtyKeys.clear();
    dirtyAll = true;
    Persist("(all keys)");
}

bool SettingsStore::Flush() {
    if (file.empty() || PendingWrites() == 0) return true;
    return Persist("(pending changes)");
}

bool SettingsStore::Persist(std::string_view what) {
    std::string error;
    if (!db) {
        // Rights, space or the lock may have come back since the last try.
        std::map<std::string, SettingValue, std::less<>> kept = std::move(values);
        values.clear();
        const OpenResult reopened = Open(error, false);
        if (reopened == OpenResult::Ok && !dirtyAll) {
            // The disk adds what could not be read at start; where both
            // changed a key, progress only moves forward.
            for (auto& [key, disk] : values) {
                if (!dirtyKeys.contains(key)) {
                    kept.emplace(key, std::move(disk));
                    continue;
                }
                const auto inMemory = kept.find(key);
                std::optional<SettingValue> pick =
                    SettingsMerge::Pick(key, disk, inMemory == kept.end() ? nullptr : &inMemory->second);
                if (!pick) continue;
                if (inMemory == kept.end()) kept.emplace(key, std::move(*pick));
                else inMemory->second = std::move(*pick);
            }
        } else if (reopened != OpenResult::Ok) {
            Close();
        }
        values = std::move(kept);
    }
    if (db && WritePending(error)) return true;
    // Reopened by the next write: the rights, the space or the lock may be back by then.
    Close();
    Debug::LogError("SettingsStore: write of \"" + std::string(what) + "\" to \"" + file.string() +
                    "\" failed: " + error + "; kept in memory (" + std::to_string(PendingWrites()) +
                    " change(s) pending, retried with the next write)");
    return false;
}

bool SettingsStore::WritePending(std::string& error) {
    const auto step = [&](sqlite3_stmt* statement) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc == SQLITE_DONE;
    };
    // One change (the usual case) commits on its own; several go in one
    // transaction so they land together.
    const bool single = !dirtyAll && dirtyKeys.size() == 1;
    bool ok = single || step(beginStatement);
    if (ok && dirtyAll) ok = step(deleteAllStatement);
    for (auto key = dirtyKeys.begin(); ok && key != dirtyKeys.end(); ++key) {
        const auto it = values.find(*key);
        if (it == values.end()) {
            BindKey(deleteStatement, *key);
            ok = step(deleteStatement);
            continue;
        }
        const SettingValue& value = it->second;
        BindKey(upsertStatement, *key);
        sqlite3_bind_int(upsertStatement, 2, static_cast<int>(value.index()));
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsertStatement, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_int64(upsertStatement, 3, FloatBits(*f));  // as bits: REAL would lose NaN and -0.0
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text64(upsertStatement, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        ok = step(upsertStatement);
    }
    if (ok && !single) ok = step(commitStatement);
    if (!ok) {
        error = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    dirtyKeys.clear();
    dirtyAll = false;
    PersistentStorage::NoteWritten(file);  // the browser copies it to lasting storage soon
    return true;
}

void SettingsStore::CarryOver(std::map<std::string, SettingValue, std::less<>> salvaged) {
    const std::size_t count = salvaged.size();
    for (auto& [key, value] : salvaged) {
        dirtyKeys.insert(key);
        values.insert_or_assign(key, std::move(value));
    }
    Debug::LogWarning("SettingsStore: carried " + std::to_string(count) +
                      " value(s) that still read from the damaged file into the fresh \"" + file.string() + "\"");
    if (count > 0) Persist("(values carried from the damaged file)");
}

SettingsStore::OpenResult SettingsStore::Open(std::string& error, bool atLaunch) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        error = "the path is a directory";
        return OpenResult::Corrupt;
    }
    // SQLite takes an empty file for an empty database, but the store never
    // leaves one: it is what remains of a lost file. (Mid-run the store may
    // have made it itself, failing to write its first page: not damage.)
    if (atLaunch && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 && !ec) {
        error = "the file is empty (0 bytes)";
        return OpenResult::Corrupt;
    }
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);  // the open reports failures

    const auto fail = [&](int code, std::string reason, bool fileIsBad) {
        error = std::move(reason);
        Close();
        values.clear();
        // Only damage seen inside the file is corruption. No rights, a
        // read-only folder, a full disk, a lock or an I/O error say nothing
        // about the file, which is then left for a later write or run.
        return fileIsBad || IsCorruption(code) ? OpenResult::Corrupt : OpenResult::Unwritable;
    };
    const auto sqliteFail = [&](int code) { return fail(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), false); };

    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return sqliteFail(rc);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // Exclusive locking before the first read: the log's index then lives in
    // memory, so no -shm file is made and nothing else can use the file while
    // the store is open.
    rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqliteFail(rc);
    // SQLite falls back to reading a file it may not write; the store then reads it its own way.
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only", false);

    {
        // Settings are few, so a full page check at open is cheap and catches damage early.
        Statement check;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.handle, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check.handle);
        if (rc != SQLITE_ROW) return sqliteFail(rc);
        const std::string verdict = ColumnText(check.handle, 0);
        if (verdict != "ok") return fail(rc, "integrity check failed: " + verdict, true);
    }
    {
        Statement schema;
        rc = sqlite3_prepare_v2(db,
                                "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'),"
                                " (SELECT COUNT(*) FROM pragma_table_info('settings')"
                                "  WHERE (name = 'key' AND pk = 1) OR name IN ('type', 'value'))",
                                -1, &schema.handle, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(schema.handle);
        if (rc != SQLITE_ROW) return sqliteFail(rc);
        const int tables = sqlite3_column_int(schema.handle, 0);
        const int columns = sqlite3_column_int(schema.handle, 1);
        if (columns != 3 && (columns != 0 || tables != 0)) return fail(rc, "not a settings database", true);
    }

    // On disk, WAL with synchronous=NORMAL: a commit is an append to the log,
    // with no sync; it survives a killed process, and the log is synced at
    // checkpoints. If WAL is unavailable the rollback journal is used, so the
    // answer is not checked. The browser's storage picks its own mode.
    const std::string journal = std::string("PRAGMA journal_mode = ") + PersistentStorage::SettingsJournalMode();
    rc = sqlite3_exec(db, journal.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS settings ("
                          " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)",
                          nullptr, nullptr, nullptr);
    }
    const auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    };
    // An update in place touches the table's page only (REPLACE would delete
    // and reinsert, rewriting the key's index page too: twice the log).
    prepare(
        "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
        &upsertStatement);
    prepare("DELETE FROM settings WHERE key = ?1", &deleteStatement);
    prepare("DELETE FROM settings", &deleteAllStatement);
    prepare("BEGIN", &beginStatement);
    prepare("COMMIT", &commitStatement);
    if (rc != SQLITE_OK) return sqliteFail(rc);

    int skipped = 0;
    if (!LoadRows(db, values, skipped, rc)) return sqliteFail(rc);
    if (skipped > 0) {
        Debug::LogWarning("SettingsStore: skipped " + std::to_string(skipped) + " malformed row(s) in \"" +
                          file.string() + "\"");
    }
    return OpenResult::Ok;
}

bool SettingsStore::LoadReadOnly(std::string& error) {
    int skipped = 0;
    bool loaded = false;
    fs::path wal = file;
    wal += "-wal";
    std::error_code ec;
    if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) {
        // The newest changes may be in the log, which SQLite only reads with
        // write access beside it: read a private copy of the pair instead.
        std::string folder = (fs::temp_directory_path(ec) / "settings-read-XXXXXX").string();
        if (!ec && mkdtemp(folder.data())) {
            const fs::path copy = fs::path(folder) / file.filename();
            fs::path copyWal = copy;
            copyWal += "-wal";
            std::error_code copyError;
            fs::copy_file(file, copy, copyError);
            if (!copyError) fs::copy_file(wal, copyWal, copyError);
            if (!copyError) loaded = ReadOnce("file:" + UriPath(copy.string()), values, skipped, error);
            fs::remove_all(folder, ec);
        }
    }
    // Without a log (or without room for a copy): the main file alone, with no
    // locks and no side files.
    if (!loaded) loaded = ReadOnce("file:" + UriPath(file.string()) + "?immutable=1", values, skipped, error);
    if (loaded && skipped > 0) {
        Debug::LogWarning("SettingsStore: skipped " + std::to_string(skipped) + " malformed row(s) in \"" +
                          file.string() + "\"");
    }
    return loaded;
}

void SettingsStore::Close() {
    for (sqlite3_stmt** statement :
         {&upsertStatement, &deleteStatement, &deleteAllStatement, &beginStatement, &commitStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    // close_v2: a one-shot statement still alive in Open is finalized after this.
    sqlite3_close_v2(db);
    db = nullptr;
}

bool SettingsStore::MoveAside(const std::string& reason) {
    const auto unixTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    fs::path target = file;
    target += std::string(CORRUPT_SUFFIX) + std::to_string(unixTime);
    std::error_code ec;
    const fs::path base = target;
    for (int n = 1; fs::exists(target, ec); ++n) {
        target = base;
        target += "-" + std::to_string(n);
    }
    fs::rename(file, target, ec);
    if (ec) {
        Debug::LogError("SettingsStore: \"" + file.string() + "\" is unreadable (" + reason +
                        ") and could not be moved aside: " + ec.message());
        return false;
    }
    // Side files belong to the old database; left beside the fresh file, SQLite
    // would read them as the fresh file's log or journal.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        fs::path from = file;
        from += side;
        if (!fs::exists(from, ec)) continue;
        fs::path to = target;
        to += side;
        fs::rename(from, to, ec);
        if (ec) fs::remove(from, ec);
    }
    Debug::LogWarning("SettingsStore: \"" + file.string() + "\" is unreadable (" + reason + "); moved it aside to \"" +
                      target.string() + "\"");
    return true;
}

}  // namespace Engine
