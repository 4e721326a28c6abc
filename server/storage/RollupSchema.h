#pragma once
#include <string>

namespace GameServer {

/// The console's roll-up tables and the triggers that keep them true on every
/// insert and delete of an event record, whoever the writer is. Built from
/// one set of field expressions so the triggers and a rebuild read a record
/// the same way.
class RollupSchema {
public:
    /// The chapter a gameplay record without "chapter" belongs to.
    static constexpr const char* MAIN_LINE_FOLDER = "levels";

    /// SQLite: the schema step creating the tables, views and triggers.
    static const char* SqliteStep();
    /// PostgreSQL: the same as one migration step.
    static const char* PostgresStep();
    /// The later step that lets a bulk load pause one game's upkeep (the
    /// table rollup_paused, and the record triggers that skip its games).
    static const char* SqlitePauseStep();
    static const char* PostgresPauseStep();
    /// SQLite: the condition that the event_records row `alias` has a JSON
    /// object for its body (what the roll-ups count).
    static std::string SqliteIsObject(const std::string& alias);
    /// SQLite: the columns of the view rollup_raw for that row, `sign` 1 to
    /// count it in, -1 to take it out; its body must be valid JSON.
    static std::string SqliteRawColumns(const std::string& alias, int sign);
};

}  // namespace GameServer
