#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace GameServer {

/// Positional parameters of one statement, all sent as text ($1, $2, ...);
/// the SQL casts them ($1::bigint) where the type is not obvious.
class PostgresParams {
public:
    PostgresParams& Add(std::int64_t value);
    PostgresParams& Add(std::int32_t value) { return Add(static_cast<std::int64_t>(value)); }
    PostgresParams& Add(bool value);
    PostgresParams& Add(const std::string& value);
    PostgresParams& Add(const char* value) { return Add(std::string(value)); }
    PostgresParams& Add(const std::optional<std::int32_t>& value);
    PostgresParams& Add(const std::optional<std::int64_t>& value);
    PostgresParams& Add(const std::optional<std::string>& value);
    PostgresParams& AddNull();

    std::size_t Size() const { return values.size(); }
    /// Pointers into the values (nullptr for NULL), valid while this lives.
    std::vector<const char*> Pointers() const;

private:
    std::vector<std::optional<std::string>> values;
};

/// The rows of one statement; owns the libpq result.
class PostgresResult {
public:
    explicit PostgresResult(pg_result* raw) : result(raw) {}
    ~PostgresResult();
    PostgresResult(PostgresResult&& other) noexcept : result(other.result) { other.result = nullptr; }
    PostgresResult& operator=(PostgresResult&& other) noexcept;
    PostgresResult(const PostgresResult&) = delete;
    PostgresResult& operator=(const PostgresResult&) = delete;

    int Rows() const;
    int Columns() const;
    std::string ColumnName(int column) const;
    /// The column's type as the server's type id (20 int8, 701 float8, ...).
    unsigned ColumnType(int column) const;
    /// Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    std::int64_t Int64(int row, int column) const;
    std::optional<std::int32_t> OptionalInt32(int row, int column) const;
    bool Bool(int row, int column) const;

private:
    pg_result* result;
};

/// How long a connection may wait on the server.
struct PostgresTimeouts {
    int connectSeconds = 5;
    int statementMs = 5000;  ///< set as statement_timeout, and our own wait for any answer (plus a margin)
    int lockMs = 2000;       ///< set as lock_timeout
};

/// One libpq connection; not thread-safe (the storage pools them). Any
/// failure throws StorageError with the server's message. A server that
/// stops answering (stalled, frozen, cut off) costs at most the statement
/// time-out: the connection is then dropped, so it never goes back to the pool.
class PostgresConnection {
public:
    explicit PostgresConnection(const std::string& connectionString, const PostgresTimeouts& timeouts = {});
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    /// A statement run many times: prepared on this connection the first time.
    PostgresResult Run(const std::string& sql, const PostgresParams& params = {});
    /// A statement whose text varies (multi-row inserts): parsed every time.
    PostgresResult RunOnce(const std::string& sql, const PostgresParams& params);
    /// Several statements without parameters (schema migrations).
    void RunScript(const std::string& sql);
    /// False once the connection broke: it must not go back to the pool.
    bool Healthy() const;

private:
    pg_conn* connection = nullptr;
    std::unordered_map<std::string, std::string> prepared;  ///< SQL text -> statement name

    PostgresTimeouts timeouts;

    PostgresResult Check(pg_result* result, const std::string& sql);
    /// After a PQsend*: the one result, waiting at most the statement time-out.
    pg_result* Await(bool sent, const std::string& sql);
};

}  // namespace GameServer
