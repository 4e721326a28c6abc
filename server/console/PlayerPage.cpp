#include "server/console/PlayerPage.h"

#include <spdlog/spdlog.h>

#include "server/console/PlayerPanelParameters.h"
#include "server/console/ScoreRanks.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

// A record's time: its "eventAt" where that lies within 30 days before and
// one day after its arrival (a device clock can be wrong), else its arrival;
// in seconds since 1970 UTC. Sessions are read from well-formed records
// only, which all carry a numeric "sessionId" and "eventAt". PostgreSQL
// refuses to read any member of a JSON text holding the escape \u0000 (a
// player's text may): it is read as \u0020, which keeps the text JSON
// whether the escape stood alone or after an escaped backslash.
const char* const PLAYER_PAGE_SQLITE_SESSIONS =
    "SELECT sid, MIN(t), MAX(t), COUNT(*) FROM (SELECT sid, CASE WHEN e >= (r - 2592000) * 1000.0 AND "
    "e <= (r + 86400) * 1000.0 THEN CAST(e / 1000 AS INTEGER) ELSE r END AS t FROM (SELECT "
    "json_extract(body, '$.sessionId') AS sid, json_extract(body, '$.eventAt') AS e, received_at AS r FROM "
    "event_records WHERE game_id = ? AND player_id = ? AND valid = 1) timed) stamped GROUP BY sid ORDER BY MAX(t) "
    "DESC, sid DESC LIMIT ?";
const char* const PLAYER_PAGE_POSTGRES_SESSIONS =
    "SELECT sid, MIN(t), MAX(t), COUNT(*) FROM (SELECT sid, CASE WHEN e >= (r - 2592000) * 1000.0 AND "
    "e <= (r + 86400) * 1000.0 THEN floor(e / 1000)::bigint ELSE r END AS t FROM (SELECT j ->> 'sessionId' AS sid, "
    "(j ->> 'eventAt')::float8 AS e, r FROM (SELECT replace(body, '\\u0000', '\\u0020')::json AS j, received_at AS r "
    "FROM event_records WHERE "
    "game_id = ? AND player_id = ? AND valid) parsed) timed) stamped GROUP BY sid ORDER BY MAX(t) DESC, sid DESC "
    "LIMIT ?";

/// A session id as the record wrote it: a number (text where the database
/// handed it over as text).
nlohmann::json PageSessionIdOf(const SqlRows& rows, std::size_t row) {
    const SqlValue& cell = rows.rows[row][0];
    if (const auto* i = std::get_if<std::int64_t>(&cell)) return *i;
    if (const auto* d = std::get_if<double>(&cell)) return *d;
    if (const auto* s = std::get_if<std::string>(&cell)) {
        auto parsed = nlohmann::json::parse(*s, nullptr, false);
        if (parsed.is_number()) return parsed;
        return *s;
    }
    return nullptr;
}

}  // namespace

nlohmann::json PlayerPage::Answer(const PanelRequest& request) {
    PlayerPanelParameters parameters(request);
    const PlayerId id = parameters.RequiredInteger("id");
    // Read before anything is looked up, so a bad page is a 400 even for an unknown player.
    parameters.Limit("limit", DEFAULT_RECORDS, MAX_RECORDS);
    parameters.Integer("before");
    auto profile = request.storage.GetPlayerProfile(request.game, id);
    if (!profile) throw PanelError(404, "no player " + std::to_string(id) + " in this game");

    nlohmann::json device = nlohmann::json::parse(profile->deviceJson, nullptr, false);
    if (!device.is_object()) {
        spdlog::warn("console: player {} of game {} has device facts that are not a JSON object; shown empty", id,
                     request.game);
        device = nlohmann::json::object();
    }
    nlohmann::json bindings = nlohmann::json::array();
    for (const auto& binding : request.storage.GetPlayerBindings(request.game, id))
        bindings.push_back({{"provider", binding.provider}, {"accountId", binding.accountId}});

    return {{"profile",
             {{"id", id},
              {"name", profile->player.name},
              {"deviceId", profile->player.deviceId},
              {"countryCode", profile->player.countryCode},
              {"avatarUrl", profile->player.avatarUrl},
              {"createdAt", profile->createdAt}}},
            {"device", device},
            {"bindings", bindings},
            {"scores", Scores(request, id)},
            {"sessions", Sessions(request, id)},
            {"records", Records(request, id)}};
}

nlohmann::json PlayerPage::Scores(const PanelRequest& request, PlayerId player) {
    nlohmann::json scores = nlohmann::json::array();
    for (const auto& entry : ScoreRanks(request.storage).PlayerEntries(request.game, player)) {
        scores.push_back({{"board", entry.board},
                          {"bucket", entry.bucket},
                          {"class", entry.clazz ? nlohmann::json(*entry.clazz) : nlohmann::json(nullptr)},
                          {"score", entry.score},
                          {"rank", entry.rank},
                          {"reachedAt", entry.reachedAt / 1000000}});
    }
    return scores;
}

nlohmann::json PlayerPage::Sessions(const PanelRequest& request, PlayerId player) {
    SqlAccess& sql = request.storage;
    auto rows =
        sql.Query(sql.Dialect() == SqlDialect::Sqlite ? PLAYER_PAGE_SQLITE_SESSIONS : PLAYER_PAGE_POSTGRES_SESSIONS,
                  {request.game, player, SESSIONS_SHOWN});
    nlohmann::json sessions = nlohmann::json::array();
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        sessions.push_back({{"sessionId", PageSessionIdOf(rows, r)},
                            {"firstAt", rows.Int(r, 1)},
                            {"lastAt", rows.Int(r, 2)},
                            {"records", rows.Int(r, 3)}});
    }
    return sessions;
}

nlohmann::json PlayerPage::Records(const PanelRequest& request, PlayerId player) {
    PlayerPanelParameters parameters(request);
    const std::int64_t limit = parameters.Limit("limit", DEFAULT_RECORDS, MAX_RECORDS);
    const auto before = parameters.Integer("before");
    std::vector<SqlValue> params = {request.game, player};
    std::string text =
        "SELECT id, channel, received_at, valid, body FROM event_records WHERE game_id = ? AND player_id = ?";
    if (before) {
        text += " AND id < ?";
        params.emplace_back(*before);
    }
    text += " ORDER BY id DESC LIMIT ?";
    // One more than shown tells whether an older page exists.
    params.emplace_back(limit + 1);
    auto rows = request.storage.Query(text, params);

    nlohmann::json items = nlohmann::json::array();
    const std::size_t shown = std::min<std::size_t>(rows.rows.size(), static_cast<std::size_t>(limit));
    for (std::size_t r = 0; r < shown; ++r) {
        std::string body = rows.Text(r, 4);
        nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
        items.push_back({{"id", rows.Int(r, 0)},
                         {"channel", rows.Text(r, 1)},
                         {"receivedAt", rows.Int(r, 2)},
                         {"valid", rows.Int(r, 3) != 0},
                         // A body stored unparsable is shown as its text.
                         {"body", parsed.is_discarded() ? nlohmann::json(body) : parsed}});
    }
    nlohmann::json nextBefore = nullptr;
    if (rows.rows.size() > shown && shown > 0) nextBefore = rows.Int(shown - 1, 0);
    return {{"items", items}, {"nextBefore", nextBefore}};
}

}  // namespace GameServer
