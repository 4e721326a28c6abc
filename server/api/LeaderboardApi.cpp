/*
 * Stores scores and answers ranked windows of them, with storage holding the entries and the rank
 * index holding their order. Write puts a score into the lifetime, period and month lists in
 * storage first, then into the index. Fetch takes positions from the index and the rows to show
 * from storage, except for friends, which it sorts itself. Lists are loaded into the index on
 * first use, and country lists again whenever the game's country version has changed. indexMutex
 * is held shared to read a loaded list and exclusively to load, write or repair one.
 */
#include "server/api/LeaderboardApi.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <chrono>
#include <set>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/api/JsonFields.h"
#include "server/api/JsonText.h"
#include "server/core/JsonBody.h"
#include "server/rank/OrderStatisticTree.h"
#include "server/rank/RankKeys.h"

namespace GameServer {
namespace {

constexpr const char* STATUS_ON_GOING = "ongoing";

RankMember MemberOf(const ScoreEntry& entry) { return RankMember{entry.playerId, entry.score, entry.reachedAt}; }

// Uses the comparison of the rank tree, so friends lists order ties just as the indexed lists do.
bool EntryBefore(const ScoreEntry& a, const ScoreEntry& b) {
    return OrderStatisticTree::Before(MemberOf(a), MemberOf(b));
}

}  // namespace

// Maps a scope name to the list in use at the given time; an unknown scope gives none. Periods and
// months have their own bucket, so a new one starts with an empty list and nothing has to be
// reset.
std::optional<ScoreListKey> LeaderboardApi::ListFor(const Board& board, const std::string& scope,
                                                    std::optional<std::int32_t> clazz, std::int64_t now) {
    std::string bucket;
    if (scope == "lifetime") {
        bucket = "lifetime";
    } else if (scope == "periodically") {
        bucket = Periods::PeriodBucket(now, board.periodAnchor, board.periodSeconds);
    } else if (scope == "monthly") {
        bucket = Periods::MonthBucket(now);
    } else {
        return std::nullopt;
    }
    return ScoreListKey{board.gameId, board.number, bucket, clazz};
}

// Throws 404 when the board does not exist. Only boards that were found are cached, so a newly
// added board is visible at once, while a changed one may be seen in its old form until its entry
// expires.
Board LeaderboardApi::RequireBoard(const RequestContext& context, std::int32_t number) {
    // Boards change only by the operator's hand: a few seconds' cache spares
    // a storage round trip on every request.
    auto now = std::chrono::steady_clock::now();
    auto key = std::make_pair(context.game.id, number);
    {
        std::shared_lock lock(boardCacheMutex);
        auto it = boardCache.find(key);
        if (it != boardCache.end() && now - it->second.second < BOARD_CACHE_TIME) return it->second.first;
    }
    auto board = server.storage.FindBoard(context.game.id, number);
    if (!board) throw ApiError(404, "no such leaderboard");
    // The lock is not held during the storage read. Two threads may both read the same board, and
    // the later one just overwrites the entry.
    std::unique_lock lock(boardCacheMutex);
    if (boardCache.size() > 10000) boardCache.clear();
    boardCache[key] = {*board, now};
    return *board;
}

// The caller must hold indexMutex exclusively; otherwise a score written between the read from
// storage and the load could be missing from the index.
void LeaderboardApi::EnsureLoaded(const ScoreListKey& key, const std::string& name) {
    if (server.rank.IsLoaded(name)) return;
    std::vector<RankMember> members;
    server.storage.ForEachScore(key, [&](const ScoreEntry& entry) { members.push_back(MemberOf(entry)); });
    server.rank.Load(name, members);
}

// Like EnsureLoaded, needs indexMutex held exclusively. The version must have been read by the
// caller before any country data, as it is remembered as the state this list was loaded from. The
// list is reused only while that same version is asked for.
void LeaderboardApi::EnsureCountryLoaded(const ScoreListKey& key, const std::string& country, const std::string& name,
                                         std::int64_t version) {
    auto it = countryListVersions.find(name);
    if (it != countryListVersions.end() && it->second == version && server.rank.IsLoaded(name)) return;
    // Read after the version: a change in between reloads once more, never less.
    std::vector<RankMember> members;
    for (const auto& entry : server.storage.GetCountryScores(key, country)) members.push_back(MemberOf(entry));
    server.rank.Load(name, members);
    // Names of past periods pile up here; forgetting them all only costs a reload.
    if (countryListVersions.size() > 100000) countryListVersions.clear();
    countryListVersions[name] = version;
}

// Loads the whole-board lists at startup so that the first fetches do not pay for it. Country
// lists are not loaded here; their first use does that.
void LeaderboardApi::RebuildIndex() {
    std::unique_lock lock(indexMutex);
    std::int64_t now = server.clock.NowSeconds();
    std::map<std::pair<GameId, std::int32_t>, std::optional<Board>> boards;
    for (const auto& key : server.storage.ListScoreLists()) {
        // Past periods and months are never read again: only the lists a
        // fetch can reach now are loaded.
        auto& board = boards[{key.gameId, key.board}];
        if (!board) board = server.storage.FindBoard(key.gameId, key.board);
        if (!board) continue;
        bool current = key.bucket == "lifetime" || key.bucket == Periods::MonthBucket(now) ||
                       key.bucket == Periods::PeriodBucket(now, board->periodAnchor, board->periodSeconds);
        if (current) EnsureLoaded(key, RankListName(key));
    }
}

// Checks everything in the request before taking the lock, then updates storage and index as one
// step under it. The answer carries the score that storage returned, which need not be the one
// sent in.
nlohmann::json LeaderboardApi::Write(const RequestContext& context, std::int32_t number, const nlohmann::json& body,
                                     ScoreWriteMode mode) {
    JsonFields::Object(body);
    auto claimed = JsonFields::OptionalInt(body, "playerId");
    PlayerId player = Authenticator::Require(server, context, claimed);
    // A negative id means that the request named no player, which is fine for reading but not for
    // writing.
    if (player < 0) throw ApiError(400, "\"playerId\" is required");
    std::int64_t score = JsonFields::Int(body, "score", -MAX_ABS_SCORE, MAX_ABS_SCORE);
    auto clazz64 = JsonFields::OptionalInt(body, "class", std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
    std::optional<std::int32_t> clazz;
    if (clazz64) clazz = static_cast<std::int32_t>(*clazz64);
    std::optional<std::string> metadata;
    if (auto it = body.find("metadata"); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw ApiError(400, "\"metadata\" must be a JSON object");
        // The limit applies to the compact text written here, not to the text the client sent, so
        // extra white space does not count.
        metadata = it->dump();
        if (metadata->size() > MAX_METADATA_BYTES) throw ApiError(400, "\"metadata\" is larger than 4096 bytes");
    }
    Board board = RequireBoard(context, number);
    // Read before the player's country: a change after this read leaves the
    // version behind, so the country list this write lands in is reloaded by
    // its next use.
    std::int64_t countryVersion = server.storage.CountryVersion(context.game.id);
    auto self = server.storage.GetPlayer(context.game.id, player);
    if (!self) throw ApiError(404, "no such player");
    const std::string& country = self->countryCode;

    // Read once for all three lists, so a write at the turn of a month or period cannot mix
    // buckets from before and after it.
    std::int64_t now = server.clock.NowSeconds();
    std::vector<ScoreListKey> lists;
    for (const char* scope : {"lifetime", "periodically", "monthly"})
        lists.push_back(*ListFor(board, scope, clazz, now));
    ScoreWrite write{player, clazz, score, metadata, mode, server.clock.NowMicros()};

    // Held from the loads to the last index update. Loading first and writing second means that
    // the update below lands in a complete list, and no fetch reads the index between the two.
    std::unique_lock lock(indexMutex);
    for (const auto& key : lists) EnsureLoaded(key, RankListName(key));
    if (!country.empty()) {
        for (const auto& key : lists) EnsureCountryLoaded(key, country, RankListName(key, country), countryVersion);
    }
    auto stored = server.storage.WriteScore(lists, write);
    for (std::size_t i = 0; i < lists.size() && i < stored.size(); ++i) {
        // The index gets the entry as storage returned it, not the score submitted: the mode may
        // keep an earlier one, and both sides must agree.
        server.rank.Upsert(RankListName(lists[i]), MemberOf(stored[i]));
        if (!country.empty()) server.rank.Upsert(RankListName(lists[i], country), MemberOf(stored[i]));
    }
    // The first list is the lifetime one, so its score is what the client sees.
    return {{"playerId", player}, {"score", stored.empty() ? score : stored.front().score}};
}

// Text that does not parse to an object is shown as "{}". The reference may point into this
// thread's memo, which a later call can clear, so callers must copy the text before calling again.
const std::string& LeaderboardApi::ShownMetadata(const std::string& stored) {
    static const std::string EMPTY = "{}";
    if (stored.empty()) return EMPTY;
    // The stored text is shown as nlohmann writes it back after parsing, so
    // the answer never depends on how it was stored. The same few texts come
    // back on every fetch: each thread keeps what it wrote, bounded.
    static constexpr std::size_t MAX_MEMO_BYTES = 1 << 20;
    thread_local std::unordered_map<std::string, std::string> memo;
    thread_local std::size_t memoBytes = 0;
    if (auto it = memo.find(stored); it != memo.end()) return it->second;
    std::string shown = EMPTY;
    auto parsed = ParseJsonBody(stored);
    if (parsed.value && parsed.value->is_object()) shown = parsed.value->dump();
    // Dropping everything at once is simple and costs only new parsing. The clear comes before the
    // insert, so the reference returned below stays valid.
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
    // The member is left out, not written as null, when the entry has no class.
    if (entry.clazz) {
        out += ",\"class\":";
        JsonText::AppendInt(out, *entry.clazz);
    }
    out += ",\"countryCode\":";
    JsonText::AppendString(out, player.countryCode);
    out += ",\"metadata\":";
    out += LeaderboardApi::ShownMetadata(entry.metadata);
    out += ",\"name\":";
    JsonText::AppendString(out, player.name);
    out += ",\"playerId\":";
    JsonText::AppendInt(out, entry.playerId);
    // Ends right after the colon, so the caller can either write a rank here or remember the place
    // for later.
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

// Prepares a row's text with a gap where the rank belongs, because the rank depends on the list
// and changes as others score. For a score of 70 the text ends in "rank":,"score":70} and
// shownRankAt is the offset of the comma after the colon.
void LeaderboardApi::RenderShown(ScoreWithPlayer& row) {
    std::string text;
    try {
        AppendItemHead(text, row.entry, row.player);
        std::size_t rankAt = text.size();
        AppendItemTail(text, row.entry);
        // Built in a local string and stored only when complete, so a fault halfway leaves no
        // partial text in the row.
        row.shown = std::move(text);
        row.shownRankAt = rankAt;
    } catch (const std::exception&) {
        row.shown.clear();  // written per fetch instead, which reports the fault as before
    }
}

// Copies the prepared text around the rank. An empty text means that none was prepared, and the
// row is written in full instead.
void LeaderboardApi::AppendRow(std::string& out, const ScoreWithPlayer& row, std::int64_t rank) {
    if (row.shown.empty()) {
        AppendItem(out, row.entry, row.player, rank);
        return;
    }
    // A view, so the two substr calls below make no temporary strings.
    std::string_view shown = row.shown;
    out += shown.substr(0, row.shownRankAt);
    JsonText::AppendInt(out, rank);
    out += shown.substr(row.shownRankAt);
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

// After the opening bracket no comma is due; after an earlier item the last character is its
// closing brace. The buffer must not be empty, which holds because FetchAnswer writes its opening
// first.
void Separate(std::string& out) {
    if (out.back() != '[') out += ',';
}

}  // namespace

// Works for requests without a player too: the window then has no one to centre on, and a friends
// list is empty. An unknown scope is a 404, while a missing country gives an empty list.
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
    // Keeps at least one place for the player: with limit 10 and aboveCount 20, nine rows above
    // are used and the player can be the tenth.
    above = std::min(above, limit - 1);
    std::optional<std::int32_t> clazz;
    if (const auto* text = request.Query("class"))
        clazz = static_cast<std::int32_t>(JsonFields::QueryInt(*text, "class", INT32_MIN, INT32_MAX));

    Board board = RequireBoard(context, number);
    auto key = ListFor(board, scope, clazz, server.clock.NowSeconds());
    if (!key) throw ApiError(404, "unknown scope \"" + scope + "\"");

    auto none = [](std::string&) {};
    if (kind == ListKind::Friends) {
        if (player < 0) return FetchAnswer(none);
        // Small by construction (MAX_FRIENDS_LISTED): read and sorted per request.
        auto members = server.storage.GetFriendsUpTo(context.game.id, player, MAX_FRIENDS_LISTED);
        // The player is ranked among the friends, so their own score has to be read along with the
        // others.
        members.push_back(player);
        auto entries = server.storage.GetScores(*key, members);
        std::sort(entries.begin(), entries.end(), EntryBefore);
        std::int64_t start = 0;
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const ScoreEntry& e) { return e.playerId == player; });
        // With the player at index 7 and 3 rows above, the window starts at index 4, and its first
        // row has rank 5 among the friends. A player without a score sees the list from the top.
        if (it != entries.end()) start = std::max<std::int64_t>(0, (it - entries.begin()) - above);
        std::vector<PlayerId> ids;
        for (auto i = start; i < static_cast<std::int64_t>(entries.size()) && i < start + limit; ++i)
            ids.push_back(entries[static_cast<std::size_t>(i)].playerId);
        auto players = server.storage.GetPlayers(context.game.id, ids);
        return FetchAnswer([&](std::string& out) {
            std::int64_t rank = start + 1;
            for (auto i = start; i < static_cast<std::int64_t>(entries.size()) && i < start + limit; ++i) {
                const auto& entry = entries[static_cast<std::size_t>(i)];
                auto found = players.find(entry.playerId);
                Player shown;
                shown.id = entry.playerId;
                Separate(out);
                // A friend whose player record was not found is still shown, with just the id
                // filled in, so the ranks of the rows below do not shift.
                AppendItem(out, entry, found != players.end() ? found->second : shown, rank++);
            }
        });
    }

    std::optional<std::string> country;
    if (kind == ListKind::Country) {
        country.emplace();
        // A country in the query wins over the player's own, even when it is empty, which then
        // gives an empty list.
        if (const auto* text = request.Query("country")) {
            *country = *text;
        } else if (player >= 0) {
            if (auto self = server.storage.GetPlayer(context.game.id, player)) *country = self->countryCode;
        }
        if (country->size() > 16) throw ApiError(400, "query \"country\" is too long");
        if (country->empty()) return FetchAnswer(none);
    }
    auto window = IndexedWindow(*key, country, player, above, limit);
    return FetchAnswer([&](std::string& out) {
        std::int64_t rank = window.start + 1;
        constexpr std::size_t AHEAD = 4;  // rows whose text is fetched while earlier ones are copied
        const auto& rows = window.rows;
        // The loop below looks four rows ahead, so the first four have to be requested here.
        for (std::size_t i = 0; i < rows.size() && i < AHEAD; ++i) __builtin_prefetch(rows[i]->shown.data());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + AHEAD < rows.size()) {
                const std::string& next = rows[i + AHEAD]->shown;
                __builtin_prefetch(next.data());
                // Together with the line above and the one below, this asks for the first 192
                // bytes of the row in steps of 64.
                __builtin_prefetch(next.data() + 64);
                __builtin_prefetch(next.data() + 128);
            }
            Separate(out);
            // Ranks count only the rows written. A member left out by IndexedWindow leaves no gap,
            // and those after it move up by one.
            AppendRow(out, *rows[i], rank++);
        }
    });
}

// Tells whether a list can be read as it stands. It changes nothing, so holding indexMutex shared
// is enough. A country list also has to match the version, since a player's move between countries
// does not unload it.
bool LeaderboardApi::CurrentLocked(const std::string& name, const std::optional<std::string>& country,
                                   std::int64_t version) {
    if (country) {
        auto it = countryListVersions.find(name);
        if (it == countryListVersions.end() || it->second != version) return false;
    }
    return server.rank.IsLoaded(name);
}

// Finds the window in the index, reads its rows from storage without holding the lock, and removes
// from the index what storage no longer supports. Fewer rows than the limit may come back, even
// when the list has more.
LeaderboardApi::Window LeaderboardApi::IndexedWindow(const ScoreListKey& key, const std::optional<std::string>& country,
                                                     PlayerId player, std::int64_t above, std::int64_t limit) {
    std::string name = country ? RankListName(key, *country) : RankListName(key);
    Window window;
    std::vector<RankMember> members;
    auto read = [&] {
        auto found = server.rank.Window(name, player, above, limit);
        window.start = found.start;
        members = std::move(found.members);
    };
    {
        // Read before any country list is checked or loaded, as EnsureCountryLoaded requires.
        std::int64_t version = country ? server.storage.CountryVersion(key.gameId) : 0;
        // Fetches of a loaded list read it side by side; only a load (and a
        // write) takes the index alone.
        bool done = false;
        {
            std::shared_lock lock(indexMutex);
            if (CurrentLocked(name, country, version)) {
                read();
                done = true;
            }
        }
        if (!done) {
            // A shared lock cannot be turned into an exclusive one, so it is released first.
            // Another thread may load the list in between, which is why the ensure calls check
            // again.
            std::unique_lock lock(indexMutex);
            if (country) {
                EnsureCountryLoaded(key, *country, name, version);
            } else {
                EnsureLoaded(key, name);
            }
            read();
        }
    }
    std::vector<PlayerId> ids;
    ids.reserve(members.size());
    for (const auto& member : members) ids.push_back(member.playerId);
    // Metadata and names come from storage; a member whose entry is gone
    // (player deleted by the operator meanwhile) is left out, and so is one
    // whose country is no longer the list's (changed by the operator).
    auto stored = server.storage.GetShownScores(key, ids);
    std::vector<PlayerId> gone;
    std::vector<SharedScoreRow> moved;
    window.rows.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        auto& row = stored[i];
        if (!row) {
            gone.push_back(ids[i]);
        } else if (country && row->player.countryCode != *country) {
            moved.push_back(std::move(row));
        } else {
            window.rows.push_back(std::move(row));
        }
    }
    // The exclusive lock is taken only when there is something to repair. This answer is already
    // right without it; the repair spares later fetches the same work.
    if (!gone.empty() || !moved.empty()) {
        // Storage is written before the index, so an index member without a
        // stored entry was deleted (gameserver-admin delete-player), and one
        // of another country was moved (gameserver-admin set-country): repair.
        std::unique_lock lock(indexMutex);
        for (PlayerId id : gone) server.rank.Remove(name, id);
        for (const auto& row : moved) {
            spdlog::info("leaderboard: player {} is no longer in the country list they were indexed in",
                         row->entry.playerId);
            server.rank.Remove(name, row->entry.playerId);
            if (row->player.countryCode.empty()) continue;
            std::string other = RankListName(key, row->player.countryCode);
            // A list that is not loaded is left alone, as it will read this entry from storage
            // when it is first used.
            if (server.rank.IsLoaded(other)) server.rank.Upsert(other, MemberOf(row->entry));
        }
    }
    return window;
}

nlohmann::json LeaderboardApi::PeriodInfo(const RequestContext& context, std::int32_t number) {
    Board board = RequireBoard(context, number);
    std::int64_t now = server.clock.NowSeconds();
    // Storage plays no part in the end time: if the current period began at 604800 and lasts
    // 604800 seconds, it ends at 1209600, and at 1000000 there are 209600 seconds left.
    std::int64_t end = Periods::PeriodStart(now, board.periodAnchor, board.periodSeconds) + board.periodSeconds;
    std::int64_t remain = end - now;
    // Capped so that the value fits a signed 32-bit integer even for very long periods.
    return {{"remainSeconds", std::min<std::int64_t>(remain, INT32_MAX)}};
}

}  // namespace GameServer
