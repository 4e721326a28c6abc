/*
 * Stores seeded rows in two ways. Players, secrets, scores and bindings go out as multi-row
 * INSERTs through InBatches, which takes one callback to append a row's values and another to read
 * what a statement returned. Event records go through storage.InsertEvents instead, split over
 * lanes that may run on several threads and are tried again after a storage error. AddPlayers
 * comes first, because the secrets, scores, bindings and records all refer to the ids it returns.
 */
#include "server/console/seed/SeedWriter.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include <stdexcept>

namespace GameServer {
namespace {

// Rows per statement: far below either database's limit on parameters.
constexpr std::size_t ROWS_PER_STATEMENT = 250;

constexpr int MAX_ATTEMPTS = 4;

// SQLite keeps a score without a class under this key (no 32-bit class can take it).
constexpr std::int64_t SQLITE_NO_CLASS = -(std::int64_t{1} << 40);

// "INSERT ... VALUES (?, ?), (?, ?) <tail>" for `rows` rows of `columns` parameters.
std::string MultiRowInsert(const std::string& head, std::size_t columns, std::size_t rows, const std::string& tail) {
    // The row group is built once and repeated: 3 columns and 2 rows give "(?, ?, ?), (?, ?, ?)".
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c) row += c ? ", ?" : "?";
    row += ")";
    std::string sql = head + " VALUES ";
    for (std::size_t r = 0; r < rows; ++r) {
        if (r) sql += ", ";
        sql += row;
    }
    return sql + tail;
}

// Runs `statement` over rows [0, count) in transactions of ROWS_PER_TRANSACTION,
// each cut into statements of ROWS_PER_STATEMENT rows; `bind` appends row i's values.
template <typename Bind, typename Done>
void InBatches(SqlAccess& sql, std::size_t count, const std::string& head, std::size_t columns, const std::string& tail,
               Bind bind, Done done) {
    // A count of 0 opens no transaction. With 4100 rows the first transaction holds 16 statements
    // of 250 rows and the second a single statement of 100.
    for (std::size_t begin = 0; begin < count; begin += SeedWriter::ROWS_PER_TRANSACTION) {
        const std::size_t end = std::min(count, begin + SeedWriter::ROWS_PER_TRANSACTION);
        sql.InTransaction([&](SqlRunner& runner) {
            for (std::size_t first = begin; first < end; first += ROWS_PER_STATEMENT) {
                const std::size_t last = std::min(end, first + ROWS_PER_STATEMENT);
                // `bind` must append exactly `columns` values per row: placeholders are matched by
                // position, so a missing value would shift all that follow.
                std::vector<SqlValue> params;
                params.reserve((last - first) * columns);
                for (std::size_t i = first; i < last; ++i) bind(i, params);
                // `done` runs inside the transaction, straight after its statement, with the index
                // of that statement's first row.
                done(first, runner.Query(MultiRowInsert(head, columns, last - first, tail), params));
            }
        });
    }
}

}  // namespace

// Pairs players[i] with secretHashes[i]; at() throws when there are fewer hashes than players, and
// extra hashes are ignored.
void SeedWriter::AddSecrets(const std::vector<PlayerId>& players, const std::vector<std::string>& secretHashes) {
    InBatches(
        storage, players.size(), "INSERT INTO player_secrets (game_id, player_id, secret_hash)", 3, "",
        [&](std::size_t i, std::vector<SqlValue>& params) {
            params.insert(params.end(), {game, players[i], secretHashes.at(i)});
        },
        [](std::size_t, const SqlRows&) {});
}

std::vector<PlayerId> SeedWriter::AddPlayers(const std::vector<NewPlayer>& players,
                                             const std::vector<std::string>& countries) {
    std::vector<PlayerId> ids(players.size(), 0);
    // Ids come back by device id (unique per player): the order of RETURNING rows is not promised.
    std::map<std::string, std::size_t> byDevice;
    // A repeated device id would leave one of the two players with id 0, so it is refused before
    // the first row is written.
    for (std::size_t i = 0; i < players.size(); ++i)
        if (!byDevice.emplace(players[i].deviceId, i).second)
            throw std::invalid_argument("two synthetic players share a device id");
    InBatches(
        storage, players.size(),
        "INSERT INTO players (game_id, name, advertising_id, device_id, device_json, created_at, country_code)", 7,
        " RETURNING id, device_id",
        [&](std::size_t i, std::vector<SqlValue>& params) {
            const NewPlayer& p = players[i];
            params.insert(params.end(),
                          {game, p.name, p.advertisingId, p.deviceId, p.deviceJson, p.createdAt, countries.at(i)});
        },
        [&](std::size_t, const SqlRows& rows) {
            // The map holds indexes into the whole list, so a returned row finds its slot
            // whichever statement it came from.
            for (std::size_t r = 0; r < rows.rows.size(); ++r) ids[byDevice.at(rows.Text(r, 1))] = rows.Int(r, 0);
        });
    return ids;
}

void SeedWriter::AddScores(const std::vector<SeedScore>& scores) {
    const bool sqlite = storage.Dialect() == SqlDialect::Sqlite;
    InBatches(
        storage, scores.size(),
        sqlite ? "INSERT INTO scores (game_id, board, bucket, class_key, player_id, score, metadata, reached_at)"
               : "INSERT INTO scores (game_id, board, bucket, class, player_id, score, metadata, reached_at)",
        8, "",
        [&](std::size_t i, std::vector<SqlValue>& params) {
            const SeedScore& s = scores[i];
            // Stays NULL for a score without a class unless the database is SQLite. There it
            // becomes -1099511627776, far below the smallest 32-bit value, -2147483648.
            SqlValue clazz = nullptr;
            if (s.clazz) clazz = std::int64_t{*s.clazz};
            else if (sqlite) clazz = SQLITE_NO_CLASS;
            params.insert(params.end(), {game, std::int64_t{s.board}, s.bucket, clazz, s.player, s.score, std::string(),
                                         s.reachedAtMicros});
        },
        [](std::size_t, const SqlRows&) {});
}

// Writes each binding's token hash twice: with the account row, then in a login_tokens row. The
// second table is filled in transactions of its own, after all the accounts.
void SeedWriter::AddBindings(const std::vector<SeedBinding>& bindings) {
    InBatches(
        storage, bindings.size(), "INSERT INTO bindings (game_id, provider, account_id, player_id, login_token_hash)",
        5, "",
        [&](std::size_t i, std::vector<SqlValue>& params) {
            const SeedBinding& b = bindings[i];
            params.insert(params.end(), {game, b.provider, b.accountId, b.player, b.loginTokenHash});
        },
        [](std::size_t, const SqlRows&) {});
    InBatches(
        storage, bindings.size(), "INSERT INTO login_tokens (game_id, player_id, token_hash)", 3, "",
        [&](std::size_t i, std::vector<SqlValue>& params) {
            params.insert(params.end(), {game, bindings[i].player, bindings[i].loginTokenHash});
        },
        [](std::size_t, const SqlRows&) {});
}

// An error that outlives its retries ends only its own lane. The other lanes run to their end
// before it is rethrown, so part of the records may be stored by then.
std::size_t SeedWriter::AddEvents(const std::vector<EventRecord>& records) {
    std::atomic<std::size_t> added{0};
    // Starts from what an earlier call learned and is shared by the lanes, so one failed batch
    // moves all of them to the mutex.
    std::atomic<bool> serial{contended};
    std::mutex oneAtATime;
    auto writeLane = [&](const std::vector<EventRecord>& lane) {
        for (std::size_t first = 0; first < lane.size(); first += ROWS_PER_TRANSACTION) {
            const auto begin = lane.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end =
                lane.begin() + static_cast<std::ptrdiff_t>(std::min(lane.size(), first + ROWS_PER_TRANSACTION));
            // Copied outside the retry loop, so each attempt sends the same records.
            const std::vector<EventRecord> slice(begin, end);
            for (int attempt = 1;; ++attempt) {
                try {
                    // Read anew at each attempt, so a retry takes the lock its failed try did
                    // without. A lane already inside an unlocked insert still finishes it, so
                    // writers may overlap for a moment after the switch.
                    if (serial) {
                        std::lock_guard<std::mutex> alone(oneAtATime);
                        added += storage.InsertEvents(slice);
                    } else {
                        added += storage.InsertEvents(slice);
                    }
                    break;
                } catch (const StorageError& error) {
                    // Writers at once got in each other's way (a deadlock, a
                    // serialization failure): from now on one transaction at a time.
                    serial = true;
                    // Failures 1 to 3 go round the loop again; the fourth leaves the lane.
                    if (attempt >= MAX_ATTEMPTS) throw;
                    spdlog::warn("synthetic records: a batch failed ({}); trying again, one writer from now on",
                                 error.what());
                }
            }
        }
    };
    if (eventWriters == 1) {
        writeLane(records);
        contended = serial;
        return added;
    }
    // One lane per writer, each player in one lane, so a player's records
    // are stored (and numbered) in the order they happened.
    std::vector<std::vector<EventRecord>> lanes(eventWriters);
    // With 3 writers player 7 goes to lane 1 and player 9 to lane 0. The constructor turns 0
    // writers into 1, so the remainder never divides by zero.
    for (const EventRecord& record : records)
        lanes[static_cast<std::size_t>(record.playerId) % eventWriters].push_back(record);
    std::vector<std::future<void>> running;
    // Lane 0 is left for the calling thread. The tasks use the lanes and this call's counters by
    // reference, so they must all end before the function returns.
    for (std::size_t i = 1; i < lanes.size(); ++i)
        running.push_back(std::async(std::launch::async, writeLane, std::cref(lanes[i])));
    // Lane 0's error is held back so that the other futures are collected and `contended` is
    // updated first. If several lanes fail, the first in lane order is the one rethrown.
    std::exception_ptr failure;
    try {
        writeLane(lanes[0]);
    } catch (...) {
        failure = std::current_exception();
    }
    for (auto& r : running) {
        try {
            r.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    contended = serial;
    if (failure) std::rethrow_exception(failure);
    return added;
}

}  // namespace GameServer
