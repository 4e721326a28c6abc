#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace GameServer {

/// One bound parameter or one column value.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

/// The rows of one query; values typed as the database reports them
/// (integers, reals, text, null).
struct SqlRows {
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;

    std::int64_t Int(std::size_t row, std::size_t column) const;
    double Real(std::size_t row, std::size_t column) const;
    std::string Text(std::size_t row, std::size_t column) const;
    bool IsNull(std::size_t row, std::size_t column) const;
};

enum class SqlDialect { Sqlite, Postgres };

/// Runs statements inside one transaction.
class SqlRunner {
public:
    virtual ~SqlRunner() = default;
    virtual SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Rows changed.
    virtual std::int64_t Execute(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
};

/// Plain SQL over the storage's own connections, for code that reads or keeps
/// tables of its own (the operator console) without a method per statement in
/// every storage. Parameters are written `?` and always bound, never spliced;
/// the SQL text itself must be a constant of the caller (no outside input),
/// and must not use `?` for anything else (PostgreSQL's jsonb `?` operators).
/// Where the dialects differ, callers branch on Dialect(). Thread-safe.
class SqlAccess {
public:
    virtual ~SqlAccess() = default;
    virtual SqlDialect Dialect() const = 0;
    /// One read on a reader connection.
    virtual SqlRows Query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Runs `work` in one write transaction: committed when it returns,
    /// rolled back when it throws (the exception goes on to the caller).
    virtual void InTransaction(const std::function<void(SqlRunner&)>& work) = 0;
};

}  // namespace GameServer
