/*
 * Wraps libpq for one connection: parameters go out as text, results come back as text and are
 * parsed by typed getters, and failures turn into StorageError. Run, RunOnce and RunScript share
 * one path: a PQsend call, Await to collect the answer under a deadline, then Check to take
 * ownership of the result or throw. Run also keeps a map from SQL text to the name it prepared on
 * this session. After a time-out Await closes the connection and leaves the pointer null, which
 * later calls and Healthy test for.
 */
#include "server/storage/PostgresConnection.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include "server/storage/Storage.h"

namespace GameServer {

namespace {

// PostgreSQL text cannot hold a NUL character; libpq would cut the value
// there and store something other than what was sent. Refuse it instead.
void CheckNoNul(const std::string& value) {
    if (value.find('\0') != std::string::npos) {
        throw StorageError("postgres: text with a NUL character cannot be stored");
    }
}

// The first line of a server message, without the statement's values.
std::string FirstLine(const char* message) {
    std::string text = message != nullptr ? message : "";
    // PostgreSQL puts DETAIL and HINT on later lines, and a DETAIL can quote row values, such as
    // the key of a duplicate; the cut drops them.
    if (auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace

PostgresParams& PostgresParams::Add(std::int64_t value) {
    values.emplace_back(std::to_string(value));
    return *this;
}

PostgresParams& PostgresParams::Add(bool value) {
    values.emplace_back(value ? "true" : "false");
    return *this;
}

PostgresParams& PostgresParams::Add(const std::string& value) {
    CheckNoNul(value);
    values.emplace_back(value);
    return *this;
}

PostgresParams& PostgresParams::Add(const std::optional<std::int32_t>& value) {
    return value ? Add(static_cast<std::int64_t>(*value)) : AddNull();
}

PostgresParams& PostgresParams::Add(const std::optional<std::int64_t>& value) {
    return value ? Add(*value) : AddNull();
}

PostgresParams& PostgresParams::Add(const std::optional<std::string>& value) { return value ? Add(*value) : AddNull(); }

// A NULL still takes a position: after Add(7).AddNull() the next value is $3.
PostgresParams& PostgresParams::AddNull() {
    values.emplace_back(std::nullopt);
    return *this;
}

// The pointers lead into strings held by values, so an Add after this call can leave them dangling
// when the vector grows.
std::vector<const char*> PostgresParams::Pointers() const {
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
    return pointers;
}

PostgresResult::~PostgresResult() {
    if (result != nullptr) PQclear(result);
}

PostgresResult& PostgresResult::operator=(PostgresResult&& other) noexcept {
    if (this != &other) {
        if (result != nullptr) PQclear(result);
        result = other.result;
        other.result = nullptr;
    }
    return *this;
}

int PostgresResult::Rows() const { return PQntuples(result); }
int PostgresResult::Columns() const { return PQnfields(result); }
std::string PostgresResult::ColumnName(int column) const {
    const char* name = PQfname(result, column);
    return name ? name : "";
}
unsigned PostgresResult::ColumnType(int column) const { return PQftype(result, column); }

// PQcmdTuples gives text such as "3", or an empty string for commands that count no rows, which
// becomes 0.
std::int64_t PostgresResult::Affected() const {
    const char* text = PQcmdTuples(result);
    return (text != nullptr && *text != '\0') ? std::strtoll(text, nullptr, 10) : 0;
}

bool PostgresResult::IsNull(int row, int column) const { return PQgetisnull(result, row, column) == 1; }

// Uses libpq's length rather than a scan for the end. NULL reads as an empty string here, so a
// caller that must tell them apart asks IsNull first.
std::string PostgresResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::int64_t PostgresResult::Int64(int row, int column) const {
    const char* text = PQgetvalue(result, row, column);
    std::int64_t value = 0;
    auto length = static_cast<std::size_t>(PQgetlength(result, row, column));
    auto [end, ec] = std::from_chars(text, text + length, value);
    // The whole text has to be one integer: "12" passes, "12.5" stops at the point and throws, and
    // a NULL, which reads as empty text, throws too.
    if (ec != std::errc() || end != text + length) throw StorageError("postgres: not an integer in a result");
    return value;
}

std::optional<std::int32_t> PostgresResult::OptionalInt32(int row, int column) const {
    if (IsNull(row, column)) return std::nullopt;
    return static_cast<std::int32_t>(Int64(row, column));
}

bool PostgresResult::Bool(int row, int column) const {
    const char* text = PQgetvalue(result, row, column);
    // The text form of a boolean is "t" or "f"; NULL is empty text and gives false.
    return text != nullptr && text[0] == 't';
}

PostgresConnection::PostgresConnection(const std::string& connectionString, const PostgresTimeouts& limits)
    : timeouts(limits) {
    // Later keywords override what the URL says; the server enforces both time-outs too.
    std::string connectTimeout = std::to_string(timeouts.connectSeconds);
    // With the defaults this is "-c statement_timeout=5000 -c lock_timeout=2000", in milliseconds:
    // a statement stuck on a lock from its start fails after 2 s, not 5 s.
    std::string serverOptions = "-c statement_timeout=" + std::to_string(timeouts.statementMs) +
                                " -c lock_timeout=" + std::to_string(timeouts.lockMs);
    const char* keywords[] = {"dbname", "connect_timeout", "options", nullptr};
    const char* values[] = {connectionString.c_str(), connectTimeout.c_str(), serverOptions.c_str(), nullptr};
    connection = PQconnectdbParams(keywords, values, 1);
    if (connection == nullptr) throw StorageError("postgres: out of memory");
    if (PQstatus(connection) != CONNECTION_OK) {
        // libpq's message names host and port, never the password.
        std::string message = "postgres: cannot connect: " + FirstLine(PQerrorMessage(connection));
        // The destructor does not run when a constructor throws, so each failing path closes the
        // connection itself, after copying the message that lives inside it.
        PQfinish(connection);
        connection = nullptr;
        throw StorageError(message);
    }
    // Server notices ("relation already exists, skipping") are not errors;
    // libpq would print them on stderr.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // Every statement here is a point lookup or a probe per id whose best plan
    // does not depend on the values; re-planning each run (PostgreSQL's default
    // for prepared statements whose generic plan it cannot cost) took longer
    // than running them.
    PGresult* mode = PQexec(connection, "SET plan_cache_mode = force_generic_plan");
    bool modeSet = PQresultStatus(mode) == PGRES_COMMAND_OK;
    PQclear(mode);
    if (!modeSet) {
        std::string message = "postgres: cannot set the plan cache mode: " + FirstLine(PQerrorMessage(connection));
        PQfinish(connection);
        connection = nullptr;
        throw StorageError(message);
    }
    // Text goes in and out as the UTF-8 the server received; no conversion.
    if (PQsetClientEncoding(connection, "UTF8") != 0) {
        PQfinish(connection);
        connection = nullptr;
        throw StorageError("postgres: the database does not accept UTF-8 clients");
    }
}

PostgresConnection::~PostgresConnection() {
    if (connection != nullptr) PQfinish(connection);
}

// Reads the state libpq last saw, without a round trip: a link that died while idle still looks
// healthy until it is used.
bool PostgresConnection::Healthy() const { return connection != nullptr && PQstatus(connection) == CONNECTION_OK; }

PostgresResult PostgresConnection::Check(pg_result* raw, const std::string& sql) {
    // Owning the result from the first line frees it when the throw below happens.
    PostgresResult result(raw);
    ExecStatusType status = raw != nullptr ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    // A null result means that nothing was sent or no result came; the reason is then on the
    // connection.
    std::string message = raw != nullptr ? FirstLine(PQresultErrorMessage(raw)) : FirstLine(PQerrorMessage(connection));
    // The statement text holds placeholders only, so it is safe to name.
    std::string head = sql.substr(0, 60);
    for (char& c : head) {
        if (c == '\n') c = ' ';
    }
    throw StorageError("postgres: " + message + " (in: " + head + ")");
}

pg_result* PostgresConnection::Await(bool sent, const std::string& sql) {
    if (connection == nullptr) throw StorageError("postgres: the connection was dropped");
    if (!sent) return nullptr;  // Check reports the connection's error
    // Half a second beyond the server's own limit (5500 ms for 5000), so its cancel error can
    // arrive before the connection is given up and closed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts.statementMs + 500);
    auto drop = [&](const std::string& why) {
        PQfinish(connection);
        connection = nullptr;
        std::string head = sql.substr(0, 60);
        for (char& c : head)
            if (c == '\n') c = ' ';
        throw StorageError("postgres: " + why + " (in: " + head + ")");
    };
    // One statement, one result; read to the end so the connection is ready for the next.
    pg_result* result = nullptr;
    while (true) {
        // PQgetResult would block while libpq is busy, so the socket is polled until it is not; a
        // poll that is interrupted or times out comes round to the deadline test.
        while (PQisBusy(connection)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (result) PQclear(result);
                drop("no answer within the statement time-out");
            }
            pollfd wait{PQsocket(connection), POLLIN, 0};
            int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) drop("cannot wait for the server");
            if (ready > 0 && PQconsumeInput(connection) == 0) break;  // broken: the result says why
        }
        pg_result* next = PQgetResult(connection);
        if (next == nullptr) break;
        // The last result is kept. In a script "A; B; C" where B fails the server skips C, so the
        // result kept is B's error.
        if (result) PQclear(result);
        result = next;
    }
    return result;
}

PostgresResult PostgresConnection::Run(const std::string& sql, const PostgresParams& params) {
    auto found = prepared.find(sql);
    if (found == prepared.end()) {
        // Names run s0, s1, ... by map size. A failed prepare throws before the entry is added, so
        // its name is free for the next one.
        std::string name = "s" + std::to_string(prepared.size());
        bool sent = connection != nullptr &&
                    PQsendPrepare(connection, name.c_str(), sql.c_str(), static_cast<int>(params.Size()), nullptr) == 1;
        Check(Await(sent, sql), sql);
        found = prepared.emplace(sql, name).first;
    }
    auto pointers = params.Pointers();
    // The final 0 asks for text results, the form the getters of PostgresResult parse.
    bool sent = PQsendQueryPrepared(connection, found->second.c_str(), static_cast<int>(pointers.size()),
                                    pointers.data(), nullptr, nullptr, 0) == 1;
    return Check(Await(sent, sql), sql);
}

PostgresResult PostgresConnection::RunOnce(const std::string& sql, const PostgresParams& params) {
    auto pointers = params.Pointers();
    // Nothing is remembered: texts that differ from call to call would otherwise fill the map and
    // the server session with prepared statements.
    bool sent = connection != nullptr && PQsendQueryParams(connection, sql.c_str(), static_cast<int>(pointers.size()),
                                                           nullptr, pointers.data(), nullptr, nullptr, 0) == 1;
    return Check(Await(sent, sql), sql);
}

void PostgresConnection::RunScript(const std::string& sql) {
    // PQsendQuery takes several statements in one string, which the calls with parameters do not.
    bool sent = connection != nullptr && PQsendQuery(connection, sql.c_str()) == 1;
    Check(Await(sent, sql), sql);
}

}  // namespace GameServer
