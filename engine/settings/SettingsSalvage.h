#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "engine/settings/SettingValue.h"

namespace Engine {

/// Reads what still reads of a damaged settings database before it is moved
/// aside, without writing anything beside it. First SQLite itself scans the
/// settings table (on a private copy when a log lies beside the file), which
/// is all it takes when only an index or the log is damaged. When that scan
/// stops short (a broken table page, a broken header), the file and its log
/// are read page by page: every table leaf page that still parses gives its
/// rows, the log's committed pages overriding the file's, free pages skipped
/// when the header still names them. Rows already read by SQLite win.
class SettingsSalvage {
public:
    using Values = std::map<std::string, SettingValue, std::less<>>;

    /// One stored column as the database holds it.
    struct Column {
        enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
        std::int64_t integer = 0;
        std::string text;
    };

    /// Larger files are not settings of this game: read by SQLite only.
    static constexpr std::uintmax_t MAX_PAGE_SCAN_BYTES = 64u * 1024u * 1024u;

    /// The value a (type, value) pair stands for; false for a row this store
    /// never writes (edited or damaged).
    static bool ToValue(const Column& type, const Column& value, SettingValue& out);
    /// Every settings row that still reads in `file` (and its "-wal" log).
    /// `complete` tells whether SQLite read the whole table.
    static Values Read(const std::filesystem::path& file, bool& complete);
    /// The page-by-page reading of a database image and its log (either may
    /// be empty or garbage); for the fuzz target and tests.
    static Values ScanPages(const std::string& database, const std::string& log);
};

}  // namespace Engine
