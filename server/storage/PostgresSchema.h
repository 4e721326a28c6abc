#pragma once
#include <string>
#include <vector>

namespace GameServer {

/// One forward-only step of the PostgreSQL schema: applied once, in order,
/// in its own transaction, and recorded in schema_migrations.
struct PostgresMigration {
    int version = 0;
    std::string description;
    std::string sql;
};

/// Every schema version this build knows, oldest first, versions 1, 2, ...
/// A released step is never edited: changes go into a new step at the end.
const std::vector<PostgresMigration>& PostgresMigrations();

}  // namespace GameServer
