#include "engine/settings/SettingsStore.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <type_traits>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// A busy file belongs to someone else for a moment; waiting longer would stall the frame.
constexpr int BUSY_TIMEOUT_MS = 250;
constexpr std::string_view CORRUPT_SUFFIX = ".corrupt-";

// The "type" column holds the SettingValue alternative index.
constexpr int INT_TYPE = 0;
constexpr int FLOAT_TYPE = 1;
constexpr int STRING_TYPE = 2;
static_assert(std::is_same_v<std::variant_alternative_t<INT_TYPE, SettingValue>, int>);
static_assert(std::is_same_v<std::variant_alternative_t<FLOAT_TYPE, SettingValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<STRING_TYPE, SettingValue>, std::string>);

// Floats are stored as their bit pattern: REAL would turn NaN into NULL and may
// store -0.0 as the integer 0, so only the bits read back identical.
std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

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

// A row written by this code always decodes; anything else was edited or damaged.
bool ReadValue(sqlite3_stmt* row, SettingValue& out) {
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) return false;
    const int valueType = sqlite3_column_type(row, 2);
    switch (sqlite3_column_int64(row, 1)) {
        case INT_TYPE: {
            if (valueType != SQLITE_INTEGER) return false;
            const sqlite3_int64 number = sqlite3_column_int64(row, 2);
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
            out.emplace<int>(static_cast<int>(number));
            return true;
        }
        case FLOAT_TYPE: {
            if (valueType != SQLITE_INTEGER) return false;
            const sqlite3_int64 bits = sqlite3_column_int64(row, 2);
            if (bits < 0 || bits > std::numeric_limits<std::uint32_t>::max()) return false;
            out.emplace<float>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            return true;
        }
        case STRING_TYPE:
            if (valueType != SQLITE_TEXT) return false;
            out.emplace<std::string>(ColumnText(row, 2));
            return true;
        default: return false;
    }
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    sqlite3_bind_text64(statement, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path storeFile) : file(std::move(storeFile)) {
    if (file.empty()) return;
    std::string error;
    OpenResult result = Open(error);
    if (result == OpenResult::Unreadable && MoveAside(error)) result = Open(error);
    if (result != OpenResult::Ok) {
        Debug::LogError("SettingsStore: cannot use \"" + file.string() + "\" (" + error +
                        "); settings are kept in memory only for this run");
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
    // (unless its own write failed, which was logged).
    if (it != values.end() && SameValue(it->second, value)) return;
    if (db) {
        BindKey(upsertStatement, key);
        sqlite3_bind_int(upsertStatement, 2, static_cast<int>(value.index()));
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsertStatement, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            sqlite3_bind_int64(upsertStatement, 3, FloatBits(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text64(upsertStatement, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        Run(upsertStatement, key);
    }
    if (it != values.end()) {
        it->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
}

void SettingsStore::Delete(std::string_view key) {
    const auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    if (db) {
        BindKey(deleteStatement, key);
        Run(deleteStatement, key);
    }
}

void SettingsStore::DeleteAll() {
    values.clear();
    if (db) Run(deleteAllStatement, "(all keys)");
}

SettingsStore::OpenResult SettingsStore::Open(std::string& error) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        error = "the path is a directory";
        return OpenResult::Unreadable;
    }
    const bool existed = fs::exists(file, ec);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);  // the open reports failures

    const auto fail = [&](int code, std::string reason, bool fileIsBad) {
        error = std::move(reason);
        Close();
        values.clear();
        if (fileIsBad) return OpenResult::Unreadable;
        switch (code & 0xff) {
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
            case SQLITE_PERM: return OpenResult::Unreadable;
            // A file that is there but cannot be opened is unreadable; a missing one could not be created.
            case SQLITE_CANTOPEN: return existed ? OpenResult::Unreadable : OpenResult::Failed;
            // Busy, locked, disk full, I/O errors: the file may be fine, so it is left for the next run.
            default: return OpenResult::Failed;
        }
    };
    const auto sqliteFail = [&](int code) {
        return fail(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), false);
    };

    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return sqliteFail(rc);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);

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

    // WAL with synchronous=FULL syncs the log on every commit: durable when a write
    // returns, at one sync per write. If WAL is unavailable the rollback journal
    // with FULL is durable too, so the mode's answer is not checked.
    rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS settings ("
                          " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)",
                          nullptr, nullptr, nullptr);
    }
    const auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    };
    prepare("REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)", &upsertStatement);
    prepare("DELETE FROM settings WHERE key = ?1", &deleteStatement);
    prepare("DELETE FROM settings", &deleteAllStatement);
    if (rc != SQLITE_OK) return sqliteFail(rc);

    Statement select;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &select.handle, nullptr);
    if (rc != SQLITE_OK) return sqliteFail(rc);
    int skipped = 0;
    while ((rc = sqlite3_step(select.handle)) == SQLITE_ROW) {
        SettingValue value;
        if (sqlite3_column_type(select.handle, 0) != SQLITE_TEXT || !ReadValue(select.handle, value)) {
            ++skipped;
            continue;
        }
        values.emplace(ColumnText(select.handle, 0), std::move(value));
    }
    if (rc != SQLITE_DONE) return sqliteFail(rc);
    if (skipped > 0) {
        Debug::LogWarning("SettingsStore: skipped " + std::to_string(skipped) + " malformed row(s) in \"" +
                          file.string() + "\"");
    }
    return OpenResult::Ok;
}

void SettingsStore::Close() {
    for (sqlite3_stmt** statement : {&upsertStatement, &deleteStatement, &deleteAllStatement}) {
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
                      target.string() + "\" and started with empty settings");
    return true;
}

bool SettingsStore::Run(sqlite3_stmt* statement, std::string_view key) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        Debug::LogError("SettingsStore: write of \"" + std::string(key) + "\" to \"" + file.string() +
                        "\" failed: " + sqlite3_errmsg(db) + "; the change is kept in memory only");
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

}  // namespace Engine
