/*
 * Turns leaderboard requests into calls on the leaderboard domain and its results back into JSON.
 * Writes authenticate the caller, check the body and return a small JSON tree; fetches resolve the
 * board, list key and window of rows, then append the answer's text straight into one string. Each
 * row keeps its own text with a gap for the rank, filled once under its once flag and shared by
 * later fetches, while parsed metadata is remembered per thread. Bad input, unknown boards and
 * unknown scopes leave as ApiError exceptions.
 */
#include "server/api/LeaderboardApi.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/api/JsonFields.h"
#include "server/api/JsonText.h"
#include "server/core/JsonBody.h"

namespace GameServer {
namespace {

// Appended to the answer between quotes without escaping, so it must stay free of characters that
// JSON escapes.
constexpr const char* STATUS_ON_GOING = "ongoing";

}  // namespace

// Looks the number up within the caller's game, so a board number that only another game has
// answers 404 too.
Board LeaderboardApi::RequireBoard(const RequestContext& context, std::int32_t number) {
    auto board = leaderboards.FindBoard(context.game.id, number);
    if (!board) throw ApiError(404, "no such leaderboard");
    return *board;
}

nlohmann::json LeaderboardApi::Write(const RequestContext& context, std::int32_t number, const nlohmann::json& body,
                                     ScoreWriteMode mode) {
    JsonFields::Object(body);
    auto claimed = JsonFields::OptionalInt(body, "playerId");
    // Authentication comes before the other fields are checked, and the board lookup comes last: a
    // caller who fails it learns nothing about the rest of the request.
    PlayerId player = Authenticator::Require(server, context, claimed);
    if (player < 0) throw ApiError(400, "\"playerId\" is required");
    Leaderboards::Score score;
    score.player = player;
    score.mode = mode;
    score.score = JsonFields::Int(body, "score", -MAX_ABS_SCORE, MAX_ABS_SCORE);
    // The range given here is what makes the narrowing cast below lossless. Without a class,
    // score.clazz keeps its default.
    auto clazz64 = JsonFields::OptionalInt(body, "class", std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
    if (clazz64) score.clazz = static_cast<std::int32_t>(*clazz64);
    if (auto it = body.find("metadata"); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw ApiError(400, "\"metadata\" must be a JSON object");
        // The limit applies to the compact dump, not to the bytes received, so whitespace in the
        // request does not count. An absent or null member leaves score.metadata unset, which
        // differs from storing "{}".
        score.metadata = it->dump();
        if (score.metadata->size() > MAX_METADATA_BYTES) throw ApiError(400, "\"metadata\" is larger than 4096 bytes");
    }
    Board board = RequireBoard(context, number);
    auto stored = leaderboards.Write(board, score);
    if (!stored) throw ApiError(404, "no such player");
    // Answers with the score the leaderboards hand back, not the one submitted.
    return {{"playerId", player}, {"score", stored->score}};
}

const std::string& LeaderboardApi::ShownMetadata(const std::string& stored) {
    static const std::string EMPTY = "{}";
    if (stored.empty()) return EMPTY;
    // The stored text is shown as nlohmann writes it back after parsing, so
    // the answer never depends on how it was stored. The same few texts come
    // back on every fetch: each thread keeps what it wrote, bounded.
    static constexpr std::size_t MAX_MEMO_BYTES = 1 << 20;
    // Being thread-local, the memo needs no lock. The returned reference points into it and holds
    // until a later call on the same thread clears it, so callers copy the text at once.
    thread_local std::unordered_map<std::string, std::string> memo;
    thread_local std::size_t memoBytes = 0;
    if (auto it = memo.find(stored); it != memo.end()) return it->second;
    std::string shown = EMPTY;
    auto parsed = ParseJsonBody(stored);
    if (parsed.value && parsed.value->is_object()) shown = parsed.value->dump();
    // Counts keys and values together and drops everything when the next pair would pass 1 MiB. A
    // pair larger than that by itself is still kept, alone, until the next miss.
    if (memoBytes + stored.size() + shown.size() > MAX_MEMO_BYTES) {
        memo.clear();
        memoBytes = 0;
    }
    memoBytes += stored.size() + shown.size();
    return memo.emplace(stored, std::move(shown)).first->second;
}

namespace {

// Members in the order nlohmann's sorted objects write them; the rank comes
// between the player id and the score.
void AppendItemHead(std::string& out, const ScoreEntry& entry, const Player& player) {
    out += "{\"avatarUrl\":";
    JsonText::AppendString(out, player.avatarUrl);
    if (entry.clazz) {
        out += ",\"class\":";
        JsonText::AppendInt(out, *entry.clazz);
    }
    out += ",\"countryCode\":";
    JsonText::AppendString(out, player.countryCode);
    out += ",\"metadata\":";
    // Already JSON text, so it goes in raw; AppendString would turn the object into a quoted
    // string.
    out += LeaderboardApi::ShownMetadata(entry.metadata);
    out += ",\"name\":";
    JsonText::AppendString(out, player.name);
    out += ",\"playerId\":";
    JsonText::AppendInt(out, entry.playerId);
    out += ",\"rank\":";
}

void AppendItemTail(std::string& out, const ScoreEntry& entry) {
    out += ",\"score\":";
    JsonText::AppendInt(out, entry.score);
    out += '}';
}

}  // namespace

void LeaderboardApi::AppendItem(std::string& out, const ScoreEntry& entry, const Player& player, std::int64_t rank) {
    AppendItemHead(out, entry, player);
    JsonText::AppendInt(out, rank);
    AppendItemTail(out, entry);
}

const ShownRow::Text& LeaderboardApi::ShownText(const ShownRow& row) {
    // The lambda catches its exceptions because call_once would otherwise leave the flag unset and
    // run it again at the next call. Concurrent fetches of one row wait here until the text and
    // its offset are both set.
    std::call_once(row.shown.once, [&] {
        std::string text;
        try {
            AppendItemHead(text, row.entry, row.player);
            // Head and tail are joined without a rank, and this offset marks the gap. In
            // {..."rank":,"score":70} it points at the comma before "score", where AppendRow puts
            // the number.
            std::size_t rankAt = text.size();
            AppendItemTail(text, row.entry);
            row.shown.text = std::move(text);
            row.shown.rankAt = rankAt;
        } catch (const std::exception&) {
            row.shown.text.clear();  // written per fetch instead, which reports the fault
        }
    });
    return row.shown;
}

void LeaderboardApi::AppendRow(std::string& out, const ShownRow& row, std::int64_t rank) {
    const auto& shown = ShownText(row);
    if (shown.text.empty()) {
        AppendItem(out, row.entry, row.player, rank);
        return;
    }
    std::string_view text = shown.text;
    out += text.substr(0, shown.rankAt);
    JsonText::AppendInt(out, rank);
    out += text.substr(shown.rankAt);
}

namespace {

/// {"items":[...],"status":"ongoing"}, items appended by `items`.
template <typename AppendItems>
std::string FetchAnswer(AppendItems&& items) {
    std::string out;
    out.reserve(4096);
    out += "{\"items\":[";
    items(out);
    out += "],\"status\":\"";
    out += STATUS_ON_GOING;
    out += "\"}";
    return out;
}

// Needs a non-empty string. Right after the opening bracket nothing is added; later the last byte
// is an item's closing brace, so a comma follows.
void Separate(std::string& out) {
    if (out.back() != '[') out += ',';
}

}  // namespace

std::string LeaderboardApi::Fetch(const RequestContext& context, std::int32_t number, const std::string& scope,
                                  ListKind kind) {
    const auto& request = context.request;
    std::optional<PlayerId> claimed;
    if (const auto* text = request.Query("playerId")) claimed = JsonFields::QueryInt(*text, "playerId", -1, INT64_MAX);
    if (claimed && *claimed == -1 && !request.Header("authorization")) claimed.reset();  // not registered yet
    PlayerId player = Authenticator::Require(server, context, claimed);

    std::int64_t limit = 50;
    std::int64_t above = 0;
    if (const auto* text = request.Query("limit")) limit = JsonFields::QueryInt(*text, "limit", 1, MAX_LIMIT);
    if (const auto* text = request.Query("aboveCount")) above = JsonFields::QueryInt(*text, "aboveCount", 0, INT32_MAX);
    // Keeps at least one place for a row that is not above: limit=10 with aboveCount=20 gives
    // above=9. As limit is at least 1, the result cannot go negative.
    above = std::min(above, limit - 1);
    std::optional<std::int32_t> clazz;
    if (const auto* text = request.Query("class"))
        clazz = static_cast<std::int32_t>(JsonFields::QueryInt(*text, "class", INT32_MIN, INT32_MAX));

    Board board = RequireBoard(context, number);
    auto key = leaderboards.ListFor(board, scope, clazz);
    if (!key) throw ApiError(404, "unknown scope \"" + scope + "\"");
    std::optional<std::string> country;
    if (kind == ListKind::Country) {
        // Read for country lists only; without the parameter, country stays unset and Window
        // receives it that way.
        if (const auto* text = request.Query("country")) {
            if (text->size() > 16) throw ApiError(400, "query \"country\" is too long");
            country = *text;
        }
    }

    auto window = leaderboards.Window(*key, kind, player, country, above, limit);
    return FetchAnswer([&](std::string& out) {
        // The window's start counts from zero: a start of 20 numbers its first row 21, and each
        // row after it one higher.
        std::int64_t rank = window.start + 1;
        constexpr std::size_t AHEAD = 4;  // rows whose text is fetched while earlier ones are copied
        const auto& rows = window.rows;
        // Covers the first four rows, which the loop below never looks ahead to: at i=0 it already
        // asks for row 4. ShownText also writes a row's text if no fetch has done so yet.
        for (std::size_t i = 0; i < rows.size() && i < AHEAD; ++i) __builtin_prefetch(ShownText(*rows[i]).text.data());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + AHEAD < rows.size()) {
                const std::string& next = ShownText(*rows[i + AHEAD]).text;
                __builtin_prefetch(next.data());
                __builtin_prefetch(next.data() + 64);
                __builtin_prefetch(next.data() + 128);
            }
            Separate(out);
            AppendRow(out, *rows[i], rank++);
        }
    });
}

nlohmann::json LeaderboardApi::PeriodInfo(const RequestContext& context, std::int32_t number) {
    Board board = RequireBoard(context, number);
    // Capped so the value fits a signed 32-bit integer: 3000000000 seconds is answered as
    // 2147483647.
    return {{"remainSeconds", std::min<std::int64_t>(leaderboards.RemainSeconds(board), INT32_MAX)}};
}

}  // namespace GameServer
