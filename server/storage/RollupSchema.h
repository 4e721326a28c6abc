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
    /// SQLite: the columns of the view rollup_apply (sign last) for the
    /// event_records row named `alias`; its body must be valid JSON.
    static std::string SqliteApplyColumns(const std::string& alias, int sign);
};

}  // namespace GameServer
