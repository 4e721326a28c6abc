/*
 * Builds a player's profile, bindings, scores and roll-ups as one JSON object in memory, then
 * streams the event records behind it. The object is sent without its closing brace, so that the
 * events array can be appended as its last member and both closed at the end.
 */
#include "server/privacy/PlayerDataExport.h"

#include <nlohmann/json.hpp>
#include <string>

#include "server/console/rollup/PlayerRollupRows.h"
#include "server/storage/SqlAccess.h"

namespace GameServer {

namespace {

std::string Dump(const nlohmann::ordered_json& value) {
    // Stored text came from outside: a bad byte is replaced, never a failed export.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Stored JSON text as a value; text that does not parse is kept as a string.
nlohmann::ordered_json StoredJson(const std::string& text, bool emptyIsNull) {
    if (text.empty()) return emptyIsNull ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json::object();
    // With exceptions turned off, a parse failure comes back as a discarded value, which the next
    // line tests.
    auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded()) return text;
    return value;
}

// A bucket as the API names it: "lifetime", "p:<period start>", "m:<yyyy-mm>".
nlohmann::ordered_json ScoreJson(const PlayerScore& score) {
    nlohmann::ordered_json row;
    row["board"] = score.board;
    if (score.bucket.rfind("p:", 0) == 0) {
        row["scope"] = "periodically";
        // "p:1700000000" gives the number 1700000000; a period start that is not valid JSON stays
        // a string.
        row["periodStart"] = nlohmann::ordered_json::parse(score.bucket.substr(2), nullptr, false);
        if (row["periodStart"].is_discarded()) row["periodStart"] = score.bucket.substr(2);
    } else if (score.bucket.rfind("m:", 0) == 0) {
        row["scope"] = "monthly";
        row["month"] = score.bucket.substr(2);
    } else {
        row["scope"] = score.bucket;
    }
    row["class"] = score.entry.clazz ? nlohmann::ordered_json(*score.entry.clazz) : nlohmann::ordered_json(nullptr);
    row["score"] = score.entry.score;
    row["metadata"] = StoredJson(score.entry.metadata, true);
    row["reachedAtMicros"] = score.entry.reachedAt;
    return row;
}

}  // namespace

bool PlayerDataExport::Write(PrivacyStore& store, const Game& game, PlayerId player, std::int64_t now,
                             const Sink& sink) {
    const auto profile = store.GetPlayerProfile(game.id, player);
    // Checked before the first call to the sink, so a caller can still answer "not found" with
    // nothing sent.
    if (!profile) return false;

    nlohmann::ordered_json head;
    head["game"] = game.packageId;
    head["exportedAt"] = now;
    // ordered_json keeps its members in a vector, so adding another key to head can move them and
    // leave this reference dangling. Finish with p before the next head[...] below.
    nlohmann::ordered_json& p = head["player"];
    p["playerId"] = profile->player.id;
    p["name"] = profile->player.name;
    p["deviceId"] = profile->player.deviceId;
    p["countryCode"] = profile->player.countryCode;
    p["avatarUrl"] = profile->player.avatarUrl;
    p["advertisingId"] = profile->advertisingId;
    p["registeredAt"] = profile->createdAt;
    p["device"] = StoredJson(profile->deviceJson, false);
    nlohmann::ordered_json bindings = nlohmann::ordered_json::array();
    for (const auto& binding : store.GetPlayerBindings(game.id, player))
        bindings.push_back({{"provider", binding.provider}, {"accountId", binding.accountId}});
    head["bindings"] = std::move(bindings);
    nlohmann::ordered_json scores = nlohmann::ordered_json::array();
    for (const auto& score : store.GetPlayerScores(game.id, player)) scores.push_back(ScoreJson(score));
    head["scores"] = std::move(scores);
    // What the console's roll-ups keep about the player, where the store has them.
    if (auto* sql = dynamic_cast<SqlAccess*>(&store)) head["rollups"] = PlayerRollupRows::Read(*sql, game.id, player);

    // The head without its closing brace, then the records one by one.
    std::string text = Dump(head);
    // The head always has members, so cutting its "}" and adding a comma gives valid JSON:
    // {"game":"a"} would become {"game":"a","events":[.
    text.pop_back();
    text += ",\"events\":[";
    sink(text);
    // Lives outside the page loop, so the comma between two pages is written too, at the start of
    // the later page.
    bool first = true;
    std::int64_t after = 0;
    for (;;) {
        std::string page;
        const std::int64_t last =
            store.ForPlayerEvents(game.id, player, after, EVENT_PAGE, [&](const EventRecord& record) {
                nlohmann::ordered_json row;
                row["channel"] = record.channel;
                row["receivedAt"] = record.receivedAt;
                row["valid"] = record.valid;
                row["record"] = StoredJson(record.body, true);
                if (!first) page += ',';
                first = false;
                page += Dump(row);
            });
        if (!page.empty()) sink(page);
        // An unchanged position means no record followed it, and it is the only way out of the
        // loop. With 1200 events the pages hold 500, 500 and 200, and a fourth, empty read ends
        // it.
        if (last == after) break;
        after = last;
    }
    // Closes the array and then the object whose brace was cut off above.
    sink("]}\n");
    return true;
}

}  // namespace GameServer
