// The activity panels against a count made straight from the stored records,
// on a small fixture with the awkward cases: ties, empty days, a player with
// no records, chapter levels, a deleted player, records without "chapter",
// invalid and malformed records, records arriving out of order; on SQLite and,
// when one is given, PostgreSQL. A rebuild must give the same numbers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "server/api/ServerContext.h"
#include "server/console/PanelRoute.h"
#include "server/console/rollup/PanelDays.h"
#include "server/console/rollup/RollupRebuild.h"
#include "server/privacy/PlayerDataExport.h"
#include "server/storage/RequestStamp.h"
#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

using nlohmann::json;

// Days are counted from 1970-01-01 UTC, so a day times 86400 is its first second.
constexpr std::int64_t DAY0 = 20000;  // 2024-10-04
// Far enough on that DAY0 + 30, when `a` returns for the last time, is over and can be counted.
constexpr std::int64_t TODAY = DAY0 + 40;
// One hour into TODAY. Handlers get this fixed time, so the results do not depend on when the test
// runs.
constexpr std::int64_t NOW = TODAY * 86400 + 3600;

// --- the count straight from the records

struct Stored {
    PlayerId player;
    std::string channel;
    json body;
    // In seconds, while eventAt inside the body is in milliseconds.
    std::int64_t receivedAt;
};

// The second a record counts for. The device's eventAt is taken when it lies between 30 days
// before and one day after the arrival, both ends included; if it is outside, absent or not a
// number, the arrival counts. An event dated DAY0 - 365 that arrives on DAY0 + 4 is 369 days back,
// so it falls on DAY0 + 4.
std::int64_t TimeOf(const Stored& r) {
    const json at = r.body.value("eventAt", json());
    if (at.is_number()) {
        const double seconds = at.get<double>() / 1000.0;
        // Compared as doubles before the cast, so a huge eventAt cannot overflow the integer.
        if (seconds >= static_cast<double>(r.receivedAt - 30 * 86400) &&
            seconds <= static_cast<double>(r.receivedAt + 86400))
            return static_cast<std::int64_t>(std::floor(seconds));
    }
    return r.receivedAt;
}

// The records the expected numbers are built from: those stored as valid whose body is a JSON
// object. The rest are dropped here, so the functions below need not check for them.
std::vector<Stored> ValidRecords(Storage& storage, GameId game) {
    std::vector<Stored> out;
    storage.ForEachEvent(game, "", [&](const EventRecord& record) {
        if (!record.valid) return;
        // With exceptions turned off, malformed text yields a discarded value; that is not an
        // object, so the next check drops it.
        auto body = json::parse(record.body, nullptr, false);
        if (!body.is_object()) return;
        out.push_back({record.playerId, record.channel, body, record.receivedAt});
    });
    return out;
}

// Null when there is nothing to divide by, which keeps "no data" apart from a true 0: 1 of 4 gives
// 0.25, 0 of 0 gives null.
json Ratio(double part, double whole) { return whole == 0 ? json(nullptr) : json(part / whole); }

// One pass over the records collects the active days of each player and the sessions and record
// counts of each day. The loop over the days then reads active, new and returning players straight
// off those sets. Nothing is carried from one day to the next, so the order in which records
// arrive makes no difference.
json ExpectedOverview(const std::vector<Stored>& records, std::int64_t from, std::int64_t to) {
    std::map<PlayerId, std::set<std::int64_t>> days;
    // A session is a player together with an id, so session 1 of two players counts twice. It is
    // kept by day, so one that runs past midnight, like b's session 7, counts on both days.
    std::map<std::int64_t, std::set<std::pair<PlayerId, std::string>>> sessions;
    std::map<std::int64_t, std::map<std::string, std::int64_t>> counts;
    for (const auto& r : records) {
        const std::int64_t day = TimeOf(r) / 86400;
        days[r.player].insert(day);
        if (r.body.value("sessionId", json()).is_number()) sessions[day].insert({r.player, r.body["sessionId"].dump()});
        ++counts[day][r.channel];
    }
    auto activeWithin = [&](std::int64_t first, std::int64_t last) {
        std::int64_t n = 0;
        // lower_bound finds the first active day at or after first, upper_bound the first one
        // after last; they differ exactly when a day lies in between. With active days DAY0, +1,
        // +7 and +30 and the window DAY0 + 2 to DAY0 + 6, both point at DAY0 + 7 and the player is
        // not counted.
        for (const auto& [player, set] : days) n += set.lower_bound(first) != set.upper_bound(last) ? 1 : 0;
        return n;
    };
    json out = {{"days", json::array()}, {"cohorts", json::array()}};
    for (std::int64_t d = from; d <= to; ++d) {
        std::int64_t fresh = 0;
        // A player is new on the earliest day of the set. No set is empty, because a player enters
        // the map together with a first day, so *begin() is valid.
        for (const auto& [player, set] : days) fresh += *set.begin() == d ? 1 : 0;
        const std::int64_t active = activeWithin(d, d);
        const auto s = static_cast<std::int64_t>(sessions[d].size());
        // The weekly and monthly windows end with day d and include it, hence d - 6 for 7 days and
        // d - 29 for 30. On a day without records, counts[d] creates its entries as zeros.
        out["days"].push_back({{"day", PanelDays::Format(d)},
                               {"active", active},
                               {"newPlayers", fresh},
                               {"sessions", s},
                               {"sessionsPerPlayer", Ratio(static_cast<double>(s), static_cast<double>(active))},
                               {"weeklyActive", activeWithin(d - 6, d)},
                               {"monthlyActive", activeWithin(d - 29, d)},
                               {"records", {{"level", counts[d]["level"]}, {"ad", counts[d]["ad"]}}}});
        json cohort = {{"day", PanelDays::Format(d)}, {"players", fresh}};
        for (const auto& [n, name] : {std::pair<int, const char*>{1, "day1"}, {7, "day7"}, {30, "day30"}}) {
            std::int64_t back = 0;
            // Counts players who were active on exactly day d + n; being back a day earlier or
            // later does not count.
            for (const auto& [player, set] : days) back += *set.begin() == d && set.count(d + n) ? 1 : 0;
            // Null until day d + n is over. With TODAY at DAY0 + 40, day30 is a number up to the
            // cohort of DAY0 + 9 and null from DAY0 + 10 on.
            cohort[name] = d + n >= TODAY ? json(nullptr) : json(back);
        }
        out["cohorts"].push_back(cohort);
    }
    return out;
}

// Gathers, for the asked chapter, the players and earliest times of each level, and for each
// player, over all chapters, the last active day and the last start. How many stopped at a level,
// and the median time to win, need the complete picture, so they are worked out after the pass.
json ExpectedFunnel(const std::vector<Stored>& records, const std::string& chapter, std::int64_t stopDays) {
    struct Level {
        // Sets of players, so repeated attempts by one player count once; hints and skips below
        // are sums over records.
        std::set<PlayerId> started, won, firstTime, replayed;
        std::int64_t hints = 0, skips = 0;
        std::map<PlayerId, std::int64_t> firstStart, firstWin;
    };
    // The map's ascending order is part of the expectation: ExpectSame compares the levels
    // position by position.
    std::map<std::int64_t, Level> levels;
    std::map<PlayerId, std::int64_t> lastDay;
    std::map<PlayerId, std::tuple<std::int64_t, std::string, std::int64_t>> lastStart;  // time, chapter, level
    std::set<std::string> chapters;
    for (const auto& r : records) {
        const std::int64_t t = TimeOf(r);
        // Comes before the filter below, since ads, other chapters and incomplete records still
        // show that the player was there.
        lastDay[r.player] = std::max(lastDay[r.player], t / 86400);
        const json data = r.body.value("data", json::object());
        if (r.channel != "level" || !data.is_object() || !data.value("level", json()).is_number() ||
            !data.value("result", json()).is_string())
            continue;
        // A record without "chapter" belongs to the main line, called "levels".
        const std::string ch = data.value("chapter", std::string("levels"));
        chapters.insert(ch);
        const std::string result = data["result"];
        const std::int64_t level = data["level"];
        // Comes before the chapter filter, so a later start in another chapter moves the player
        // away from this one. On equal times the record read later wins. A REPLAY does not move
        // the last start.
        if (result == "START_LEVEL" && (!lastStart.count(r.player) || t >= std::get<0>(lastStart[r.player])))
            lastStart[r.player] = {t, ch, level};
        if (ch != chapter) continue;
        Level& l = levels[level];
        // A replay counts as started too, so a player known only from a replay is not missing from
        // the level.
        if (result == "START_LEVEL" || result == "REPLAY") l.started.insert(r.player);
        if (result == "WIN") l.won.insert(r.player);
        if (result == "PASS_FIRSTTIME") l.firstTime.insert(r.player);
        if (result == "REPLAY") l.replayed.insert(r.player);
        // A negative number of hints adds nothing instead of lowering the sum.
        l.hints += std::max<std::int64_t>(0, data.value("hints", 0));
        if (result == "LOSE" && data.value("skipped", false)) ++l.skips;
        // Takes the smallest time rather than the first one seen, since records may arrive out of
        // order.
        if (result == "START_LEVEL" && (!l.firstStart.count(r.player) || t < l.firstStart[r.player]))
            l.firstStart[r.player] = t;
        if (result == "WIN" && (!l.firstWin.count(r.player) || t < l.firstWin[r.player])) l.firstWin[r.player] = t;
    }
    json out = {{"chapter", chapter}, {"chapters", chapters}, {"levels", json::array()}};
    for (auto& [level, l] : levels) {
        // A player stopped at a level when their last start anywhere was there and they have been
        // quiet for at least stopDays. After Fill, `a` last starts level 2 on DAY0 + 30: that is
        // within TODAY - 7 = DAY0 + 33, so it counts for 7 days, but not within DAY0 + 10, so not
        // for 30.
        std::int64_t stopped = 0;
        for (const auto& [player, start] : lastStart)
            if (std::get<1>(start) == chapter && std::get<2>(start) == level && lastDay[player] <= TODAY - stopDays)
                ++stopped;
        // A win without a start, or one before the first start, gives no time to win.
        std::vector<std::int64_t> times;
        for (const auto& [player, win] : l.firstWin)
            if (l.firstStart.count(player) && win >= l.firstStart[player]) times.push_back(win - l.firstStart[player]);
        std::sort(times.begin(), times.end());
        // Null without times, the middle one for an odd count, the mean of the middle two for an
        // even one. Level 1 of the main line after Fill has 30, 60, 60 and 200 seconds, so the
        // median is (60 + 60) / 2 = 60.
        json median = nullptr;
        if (!times.empty())
            median = times.size() % 2 ? json(times[times.size() / 2])
                                      : json((static_cast<double>(times[times.size() / 2 - 1]) +
                                              static_cast<double>(times[times.size() / 2])) /
                                             2.0);
        out["levels"].push_back({{"level", level},
                                 {"started", l.started.size()},
                                 {"won", l.won.size()},
                                 {"passedFirstTime", l.firstTime.size()},
                                 {"replayed", l.replayed.size()},
                                 {"hints", l.hints},
                                 {"skips", l.skips},
                                 {"stopped", stopped},
                                 {"medianSecondsToWin", median}});
    }
    return out;
}

// Counts ad states by day and format and over the whole range, with revenue kept next to them.
// Sessions come from records of both channels, because they are the base for interstitials per
// session.
json ExpectedAds(const std::vector<Stored>& records, std::int64_t from, std::int64_t to) {
    std::map<std::pair<std::int64_t, std::string>, std::map<std::string, std::int64_t>> byDay;
    std::map<std::string, std::map<std::string, std::int64_t>> totals;
    std::map<std::pair<std::int64_t, std::string>, double> dayRevenue;
    std::map<std::string, double> revenue;
    // Starts with the four names at 0, so they are in the answer even without a reward, and so
    // that the lookup below can tell a known placement from an unknown one.
    std::map<std::string, std::int64_t> rewarded = {{"hint", 0}, {"skip", 0}, {"unlock", 0}, {"other", 0}};
    std::set<std::pair<PlayerId, std::pair<std::int64_t, std::string>>> sessions;
    for (const auto& r : records) {
        const std::int64_t day = TimeOf(r) / 86400;
        if (day < from || day > to) continue;
        // Taken before the check for ads, so a session without an ad still counts. The day is part
        // of the key: a session that crosses midnight counts twice.
        if (r.body.value("sessionId", json()).is_number())
            sessions.insert({r.player, {day, r.body["sessionId"].dump()}});
        if (r.channel != "ad" || !r.body.value("adType", json()).is_string() ||
            !r.body.value("state", json()).is_string())
            continue;
        const std::string format = r.body["adType"], state = r.body["state"];
        ++byDay[{day, format}][state];
        ++totals[format][state];
        // Revenue is added whatever the state, so the 0.25 of an "impression" counts although that
        // state has no column. The member has to be present here; Ad in the fixture writes it each
        // time.
        dayRevenue[{day, format}] += r.body["revenue"].get<double>();
        revenue[format] += r.body["revenue"].get<double>();
        // A reward without a placement, or with a name outside the four, goes to "other".
        if (format == "videorewarded" && state == "canreachreward") {
            const std::string placement = r.body.value("placement", std::string("other"));
            ++rewarded[rewarded.count(placement) ? placement : "other"];
        }
    }
    // Takes the map by non-const reference because [] adds a missing state as 0, which is the
    // number wanted.
    auto row = [](std::map<std::string, std::int64_t>& s) {
        return json{{"requests", s["request"]},
                    {"fills", s["loadsuccess"]},
                    {"shows", s["show"]},
                    {"clicks", s["clickad"]},
                    {"rewards", s["canreachreward"]}};
    };
    json out = {{"days", json::array()}, {"totals", json::array()}};
    for (std::int64_t d = from; d <= to; ++d)
        for (auto& [format, states] : totals) {
            // A format seen anywhere in the range gets a row on each day of it; a day without that
            // format yields zeros.
            json r = row(byDay[{d, format}]);
            r["day"] = PanelDays::Format(d);
            r["format"] = format;
            r["revenue"] = dayRevenue[{d, format}];
            out["days"].push_back(r);
        }
    for (auto& [format, states] : totals) {
        json r = row(states);
        r["format"] = format;
        r["revenue"] = revenue[format];
        r["fillRate"] = Ratio(static_cast<double>(states["loadsuccess"]), static_cast<double>(states["request"]));
        out["totals"].push_back(r);
    }
    // Has to stay below the loops over totals: [] adds an "inter" entry when there is none, and
    // the loops would turn that into a row of zeros.
    out["interstitialsPerSession"] =
        Ratio(static_cast<double>(totals["inter"]["show"]), static_cast<double>(sessions.size()));
    out["rewarded"] = rewarded;
    // "other" is part of the base but gets no share of its own. After Fill each of the four has
    // one reward, so the shares are 1 / 4 = 0.25.
    const double paid =
        static_cast<double>(rewarded["hint"] + rewarded["skip"] + rewarded["unlock"] + rewarded["other"]);
    for (const char* p : {"hint", "skip", "unlock"})
        out["rewardedShare"][p] = Ratio(static_cast<double>(rewarded[p]), paid);
    return out;
}

// Numbers compared with a little room for sums of doubles kept incrementally.
void ExpectSame(const json& actual, const json& expected, const std::string& path = "") {
    // Integer and floating JSON numbers are compared by value here, so 2 and 2.0 agree.
    if (expected.is_number() && actual.is_number()) {
        EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-9) << path;
    } else if (expected.is_object() && actual.is_object()) {
        // The loop walks the expected keys, so it is this check that notices extra members; a
        // missing one is compared as null.
        EXPECT_EQ(actual.size(), expected.size()) << path << " " << actual.dump();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            ExpectSame(actual.value(it.key(), json()), it.value(), path + "." + it.key());
    } else if (expected.is_array() && actual.is_array()) {
        // Fatal, so that the loop below does not index past the end of a shorter array.
        ASSERT_EQ(actual.size(), expected.size())
            << path << "\nactual " << actual.dump() << "\nexpected " << expected.dump();
        for (std::size_t i = 0; i < expected.size(); ++i)
            ExpectSame(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
    } else {
        // Strings, booleans and nulls, and also values of different kinds, which fail here.
        EXPECT_EQ(actual, expected) << path;
    }
}

// --- the fixture

json Header(std::int64_t session, double eventAtMs) {
    return {{"userId", 0}, {"sessionId", session}, {"appVersion", "1.0"}, {"eventAt", eventAtMs}};
}

// Milliseconds since the epoch for a second of a day: Ms(DAY0, 100) is (20000 * 86400 + 100) *
// 1000 = 1728000100000.
double Ms(std::int64_t day, std::int64_t seconds) { return static_cast<double>(day * 86400 + seconds) * 1000.0; }

// Stores hand-made records for one game, then holds the answers of the panel handlers against the
// functions above. The handlers are called directly through Run::Panel, without HTTP in between.
class ActivityPanelsTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("activity");
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // SQLite comes first, which the second test relies on when it takes the front of the list.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "activity.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }

    // Everything a panel call needs, for one storage. Members are destroyed in reverse order, so
    // context goes before the objects it was built from, and storage, on which several others are
    // built, goes last. Keep that order when adding a member.
    struct Run {
        std::unique_ptr<Storage> storage;
        GameId game = 0;
        std::string package;
        // Gives each record a content hash of its own, so records with the same body do not share
        // one.
        std::int64_t counter = 0;
        std::unique_ptr<Metrics> metrics = std::make_unique<Metrics>();
        Clock clock;
        std::string key = "k";
        ServerOptions options;
        std::unique_ptr<RequestStamp> stamp;
        std::unique_ptr<PlayerSecretCache> secrets;
        std::unique_ptr<EventLogWriter> writer;
        std::unique_ptr<RateLimiter> limiter;
        std::unique_ptr<PlayerErasure> erasure;
        std::unique_ptr<ServerContext> context;

        // Inserts one record at once, or queues it while batching is on. The time of arrival is
        // passed separately from the body, so a test can make the two disagree.
        void Store(PlayerId player, const std::string& channel, json body, std::int64_t receivedAt, bool valid = true) {
            EventRecord record;
            record.gameId = game;
            record.playerId = player;
            record.channel = channel;
            record.contentHash = std::to_string(++counter);
            // A JSON string is stored as its bare text, which is how a body that is not valid JSON
            // gets in; other values are dumped.
            record.body = body.is_string() ? body.get<std::string>() : body.dump();
            record.valid = valid;
            record.receivedAt = receivedAt;
            if (batching) {
                pending.push_back(std::move(record));
                return;
            }
            // The count has to be 1: a record that was not taken would otherwise make later
            // comparisons agree on too little.
            ASSERT_EQ(storage->InsertEvents({record}), 1u);
        }
        // Records stored together in one statement, as a busy server's group commit does.
        bool batching = false;
        // Filled by Store while batching is on, and empty again once StoreTogether returns.
        std::vector<EventRecord> pending;
        // Runs add with batching on, so the Level and Ad calls inside it queue their records
        // through Store; then one InsertEvents call takes them together. The queue is cleared at
        // the end, or the next batch would send the same records again.
        void StoreTogether(const std::function<void()>& add) {
            batching = true;
            add();
            batching = false;
            EXPECT_EQ(storage->InsertEvents(pending), pending.size());
            pending.clear();
        }
        // A level record that arrives 5 seconds after it happened, close enough for TimeOf to go
        // by the device's time.
        void Level(PlayerId player, std::int64_t day, std::int64_t seconds, json data, std::int64_t session = 1) {
            json body = Header(session, Ms(day, seconds));
            body["data"] = std::move(data);
            Store(player, "level", body, day * 86400 + seconds + 5);
        }
        void Ad(PlayerId player, std::int64_t day, std::int64_t seconds, const char* format, const char* state,
                double revenue = 0, const char* placement = nullptr, std::int64_t session = 1) {
            json body = Header(session, Ms(day, seconds));
            body.update({{"adId", "a"},
                         {"adPlatform", "p"},
                         {"adNetwork", "n"},
                         {"adType", format},
                         {"state", state},
                         {"revenue", revenue},
                         {"currency", "USD"}});
            // Left out when null, as an absent placement is a case of its own: the reward then
            // counts as "other".
            if (placement) body["placement"] = placement;
            Store(player, "ad", body, day * 86400 + seconds + 5);
        }
        // Finds the route by its path and calls the handler with the fixed NOW. A PanelError
        // passes through to the caller. An unknown path fails the test and returns null, so the
        // comparison that follows fails as well.
        json Panel(const std::string& path, std::map<std::string, std::string> query = {}) {
            for (const auto& route : ActivityPanelRoutes())
                if (route.path == path) return route.handler(PanelRequest{game, query, *storage, *context, NOW});
            ADD_FAILURE() << "no route " << path;
            return {};
        }
    };

    std::unique_ptr<Run> Open(const std::string& url) {
        // Created on the heap, so the members keep their addresses when the result is handed to
        // the caller; context is built from several of them in place.
        auto owned = std::make_unique<Run>();
        Run& run = *owned;
        run.storage = OpenStorage(url, folder);
        // Comes before EnsureGame, which needs the tables.
        run.storage->Migrate();
        // A shared database outlives the test, so a new package name keeps records of earlier runs
        // out of the counts.
        run.package = TestSupport::GameServerProcess::UniqueGameId("activity");
        run.game = run.storage->EnsureGame(run.package).id;
        run.stamp = std::make_unique<RequestStamp>(*run.storage);
        run.secrets = std::make_unique<PlayerSecretCache>(*run.storage, *run.stamp);
        run.writer = std::make_unique<EventLogWriter>(*run.storage);
        run.limiter = std::make_unique<RateLimiter>(60);
        run.erasure = std::make_unique<PlayerErasure>(*run.storage, std::filesystem::path());
        run.context.reset(new ServerContext{*run.storage, *run.storage, *run.secrets, run.options, *run.metrics,
                                            run.clock, run.key, nullptr, *run.writer, *run.limiter, *run.storage,
                                            *run.erasure});
        return owned;
    }

    // The name doubles as device id and secret hash, so callers give each player a different one.
    static PlayerId AddPlayer(Run& run, const std::string& name) {
        GameServer::NewPlayer p;
        p.name = name;
        p.deviceId = name;
        p.deviceJson = "{}";
        p.secretHash = name;
        return run.storage->CreatePlayer(run.game, p).id;
    }

    // Five players over six weeks. `a` plays the main line (records without
    // "chapter") and comes back on days 1, 7 and 30; `b` plays a chapter and
    // ties `a` on time-to-win; `c` stops at level 2 with a skip and ads;
    // `d` registers and sends nothing; `e` is deleted later.
    static void Fill(Run& run, PlayerId a, PlayerId b, PlayerId c, PlayerId e) {
        const json start = {{"level", 1}, {"result", "START_LEVEL"}};
        run.Level(a, DAY0, 100, start);
        // 60 seconds after the start at 100.
        run.Level(a, DAY0, 160, {{"level", 1}, {"result", "WIN"}, {"hints", 2}});
        run.Level(a, DAY0, 161, {{"level", 1}, {"result", "PASS_FIRSTTIME"}});
        // The return on day 1. The later win changes nothing for the time to win, which goes by
        // the earliest one.
        run.Level(a, DAY0 + 1, 10, {{"level", 1}, {"result", "REPLAY"}}, 2);
        run.Level(a, DAY0 + 1, 50, {{"level", 1}, {"result", "WIN"}}, 2);
        run.Level(a, DAY0 + 7, 10, {{"level", 2}, {"result", "START_LEVEL"}}, 3);
        // The return on day 30, and a's last start: level 2, ten days before TODAY.
        run.Level(a, DAY0 + 30, 10, {{"level", 2}, {"result", "START_LEVEL"}}, 4);
        run.Ad(a, DAY0, 200, "inter", "request");
        run.Ad(a, DAY0, 201, "inter", "loadsuccess");
        run.Ad(a, DAY0, 202, "inter", "show");
        // This state has no column in the ads panel, but its revenue has to be in the sum.
        run.Ad(a, DAY0, 203, "inter", "impression", 0.25);
        run.Ad(a, DAY0, 204, "inter", "clickad");

        // A chapter level, a session across midnight, a tie with a's 60 s.
        for (const char* result : {"START_LEVEL", "WIN", "PASS_FIRSTTIME"}) {
            json data = {{"level", 1}, {"result", result}, {"chapter", "levelschapterhuman"}};
            // Start at 86300 and win at 86360, 40 seconds before midnight. Arrival 5 seconds later
            // is still on the same day.
            run.Level(b, DAY0 + 2, std::string(result) == "START_LEVEL" ? 86300 : 86360, data, 7);
        }
        // The same session 7 on the next day, this time without "chapter": b now has a start on
        // the main line as well, and again 60 seconds to the win.
        run.Level(b, DAY0 + 3, 30, {{"level", 1}, {"result", "START_LEVEL"}}, 7);
        run.Level(b, DAY0 + 3, 90, {{"level", 1}, {"result", "WIN"}}, 7);
        run.Ad(b, DAY0 + 3, 100, "videorewarded", "canreachreward", 0.5, "unlock", 7);

        run.Level(c, DAY0 + 2, 0, {{"level", 1}, {"result", "START_LEVEL"}}, 9);
        run.Level(c, DAY0 + 2, 200, {{"level", 1}, {"result", "WIN"}}, 9);
        run.Level(c, DAY0 + 2, 201, {{"level", 1}, {"result", "PASS_FIRSTTIME"}}, 9);
        run.Level(c, DAY0 + 2, 300, {{"level", 2}, {"result", "START_LEVEL"}}, 9);
        run.Ad(c, DAY0 + 2, 310, "videorewarded", "request", 0, nullptr, 9);
        run.Ad(c, DAY0 + 2, 311, "videorewarded", "loadsuccess", 0, nullptr, 9);
        run.Ad(c, DAY0 + 2, 312, "videorewarded", "show", 0, "hint", 9);
        run.Ad(c, DAY0 + 2, 313, "videorewarded", "canreachreward", 1.5, "hint", 9);
        run.Ad(c, DAY0 + 2, 320, "videorewarded", "canreachreward", 1.5, "skip", 9);
        // A reward without a placement, which goes to "other".
        run.Ad(c, DAY0 + 2, 330, "videorewarded", "canreachreward", 1.0, nullptr, 9);
        // A state without a column: it adds to the day's ad records and to no ad count.
        run.Ad(c, DAY0 + 2, 340, "videorewarded", "loadfail", 0, nullptr, 9);
        // Lost and skipped, which makes it the one skip of level 2.
        run.Level(c, DAY0 + 2, 400, {{"level", 2}, {"result", "LOSE"}, {"skipped", true}, {"hints", 1}}, 9);
        // A device clock a year off: counted on the day it arrived.
        json farOff = Header(9, Ms(DAY0 - 365, 0));
        // At its arrival on DAY0 + 4 this is also c's latest start, so c counts as stopped on
        // level 3 and not on level 2.
        farOff["data"] = {{"level", 3}, {"result", "START_LEVEL"}};
        run.Store(c, "level", farOff, (DAY0 + 4) * 86400 + 60);
        // Not counted: marked invalid, a body that is not a JSON object. Counted
        // as activity only: records stored valid without the members they need.
        run.Store(c, "level", Header(9, Ms(DAY0 + 5, 0)), (DAY0 + 5) * 86400, false);
        // Store writes a JSON string as bare text, so what reaches the storage is {not json and,
        // on the next line, [1,2]; neither is an object.
        run.Store(c, "level", json("{not json"), (DAY0 + 5) * 86400, true);
        run.Store(c, "ad", json("[1,2]"), (DAY0 + 5) * 86400, true);
        // Makes c active on DAY0 + 5 and adds an ad record there, but no session and no ad state.
        // The next record does the same for the level channel, as it has a result but no level.
        run.Store(c, "ad", json::object(), (DAY0 + 5) * 86400, true);
        run.Store(c, "level", json({{"data", {{"result", "WIN"}}}}), (DAY0 + 5) * 86400, true);

        run.Level(e, DAY0 + 1, 0, {{"level", 1}, {"result", "START_LEVEL"}}, 3);
        run.Level(e, DAY0 + 1, 30, {{"level", 1}, {"result", "WIN"}}, 3);
        run.Ad(e, DAY0 + 1, 40, "inter", "show", 0.1, nullptr, 3);
    }

    // Reads the stored records afresh on each call, so it can follow any change to them and needs
    // no expected numbers of its own.
    static void ExpectMatchesRecords(Run& run) {
        const auto records = ValidRecords(*run.storage, run.game);
        // Begins two days before DAY0, so that it takes in the late record for DAY0 - 1 and an
        // empty day before it.
        const std::map<std::string, std::string> range = {{"from", PanelDays::Format(DAY0 - 2)},
                                                          {"to", PanelDays::Format(TODAY)}};
        {
            SCOPED_TRACE("overview");
            ExpectSame(run.Panel("overview", range), ExpectedOverview(records, DAY0 - 2, TODAY));
        }
        for (const std::string chapter : {"levels", "levelschapterhuman"})
            for (std::int64_t stopDays : {0, 7, 30}) {
                SCOPED_TRACE("funnel " + chapter + " " + std::to_string(stopDays));
                // 0 lets in everyone active up to TODAY, 7 still includes a's ten quiet days and
                // 30 leaves them out.
                ExpectSame(run.Panel("funnel", {{"chapter", chapter}, {"stopDays", std::to_string(stopDays)}}),
                           ExpectedFunnel(records, chapter, stopDays));
            }
        {
            SCOPED_TRACE("ads");
            ExpectSame(run.Panel("ads", range), ExpectedAds(records, DAY0 - 2, TODAY));
        }
    }
};

TEST_F(ActivityPanelsTest, PanelsCountWhatTheRecordsSayThroughDeletionAndRebuild) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto owned = Open(url);
        Run& run = *owned;
        const PlayerId a = AddPlayer(run, "a"), b = AddPlayer(run, "b"), c = AddPlayer(run, "c");
        // Has no records, so no panel may count this player as active or new.
        AddPlayer(run, "d");
        const PlayerId e = AddPlayer(run, "e");
        Fill(run, a, b, c, e);
        ExpectMatchesRecords(run);

        // A few numbers known by hand, so the count above is checked too.
        const json overview =
            run.Panel("overview", {{"from", PanelDays::Format(DAY0)}, {"to", PanelDays::Format(DAY0 + 2)}});
        EXPECT_EQ(overview["days"][0]["active"], 1);
        EXPECT_EQ(overview["days"][1]["active"], 2);      // a comes back, e arrives
        EXPECT_EQ(overview["days"][2]["newPlayers"], 2);  // b and c
        // `a` from DAY0, e from DAY0 + 1, b and c from DAY0 + 2: each counts once for the week.
        EXPECT_EQ(overview["days"][2]["weeklyActive"], 4);
        EXPECT_EQ(overview["cohorts"][0]["day1"], 1);
        EXPECT_EQ(overview["cohorts"][0]["day7"], 1);
        // Without parameters the panel has to choose the chapter and the number of quiet days
        // itself.
        const json main = run.Panel("funnel", {});
        EXPECT_EQ(main["chapter"], "levels");
        EXPECT_EQ(main["levels"][0]["started"], 4);  // a, c, e, and b once without "chapter"
        EXPECT_EQ(main["levels"][1]["skips"], 1);
        EXPECT_EQ(main["levels"][1]["stopped"], 1);  // a's last start is on level 2, quiet 10 days
        const json human = run.Panel("funnel", {{"chapter", "levelschapterhuman"}});
        // b is the one player in this chapter: 86360 - 86300 = 60.
        EXPECT_EQ(human["levels"][0]["medianSecondsToWin"], 60);
        const json ads = run.Panel("ads", {{"from", PanelDays::Format(DAY0)}, {"to", PanelDays::Format(DAY0 + 3)}});
        // The range reaches DAY0 + 3 to take in b's unlock; the other three rewards are c's from
        // the day before.
        EXPECT_EQ(ads["rewarded"], json({{"hint", 1}, {"skip", 1}, {"unlock", 1}, {"other", 1}}));

        // The export holds every roll-up row of the player, and only theirs.
        std::string exported;
        // The export hands over its text in pieces, which form valid JSON only once joined.
        ASSERT_TRUE(PlayerDataExport::Write(*run.storage, *run.storage->FindGame(run.package), c, NOW,
                                            [&](std::string_view piece) { exported += piece; }));
        const json rollups = json::parse(exported)["rollups"];
        // Maps each member of the export to the table it is drawn from.
        for (const auto& [member, table] : std::map<std::string, std::string>{{"player", "rollup_players"},
                                                                              {"days", "rollup_player_days"},
                                                                              {"sessions", "rollup_player_sessions"},
                                                                              {"levels", "rollup_player_levels"}}) {
            const auto held = run.storage->Query(
                "SELECT count(*) FROM " + table + " WHERE game_id = ? AND player_id = ?", {run.game, c});
            // Without this, an empty table and an empty export would agree with each other.
            EXPECT_GT(held.Int(0, 0), 0) << table;
            EXPECT_EQ(static_cast<std::int64_t>(rollups[member].size()), held.Int(0, 0)) << table;
        }
        // c's three records on level 1 of the main line: the start at second 0 of DAY0 + 2, the
        // win 200 seconds later and the first pass.
        EXPECT_EQ(rollups["levels"][0], json({{"chapter", "levels"},
                                              {"level", 1},
                                              {"records", 3},
                                              {"starts", 1},
                                              {"replays", 0},
                                              {"wins", 1},
                                              {"first_passes", 1},
                                              {"hints", 0},
                                              {"skips", 0},
                                              {"first_start_at", (DAY0 + 2) * 86400},
                                              {"first_win_at", (DAY0 + 2) * 86400 + 200}}));

        // The deleted player leaves the numbers and every roll-up table.
        run.storage->ErasePlayer(run.game, e, NOW);
        ExpectMatchesRecords(run);
        // The panels could agree while leftover rows of e sit unused, so the tables are asked
        // directly.
        for (const char* table :
             {"rollup_players", "rollup_player_days", "rollup_player_sessions", "rollup_player_levels"})
            EXPECT_EQ(run.storage
                          ->Query(std::string("SELECT count(*) FROM ") + table + " WHERE game_id = ? AND player_id = ?",
                                  {run.game, e})
                          .Int(0, 0),
                      0)
                << table;

        // Records that arrive late, older than what came before them, stored
        // together with new days of several players in one statement.
        run.StoreTogether([&] {
            // Moves a's first day to DAY0 - 1, so `a` leaves the cohort of DAY0, and the first
            // start of level 1 moves with it. The time to win becomes 86400 + 160 - 10 = 86550
            // seconds, and the level's median goes from 60 to 200, the middle of 60, 200 and
            // 86550.
            run.Level(a, DAY0 - 1, 10, {{"level", 1}, {"result", "START_LEVEL"}}, 11);
            // Earlier than the stored start at 86300, so b's time to win in this chapter grows
            // from 60 to 360 seconds.
            run.Level(b, DAY0 + 2, 86000, {{"level", 1}, {"result", "START_LEVEL"}, {"chapter", "levelschapterhuman"}},
                      7);
            // Brings c's first day forward to DAY0 + 1 but is older than c's last start, which
            // therefore stays on level 3.
            run.Level(c, DAY0 + 1, 0, {{"level", 4}, {"result", "START_LEVEL"}}, 9);
            for (std::int64_t day : {DAY0 + 10, DAY0 + 12, DAY0 + 20})
                run.Level(b, day, 50, {{"level", 2}, {"result", "START_LEVEL"}}, day);
            // Two days after b's first start of level 2 on DAY0 + 10, so the time to win is 2 *
            // 86400 + 40 = 172840 seconds.
            run.Level(b, DAY0 + 12, 90, {{"level", 2}, {"result", "WIN"}, {"hints", 1}}, DAY0 + 12);
            run.Ad(c, DAY0 + 9, 5, "inter", "show", 0.2, nullptr, 12);
        });

        ExpectMatchesRecords(run);

        // Three answers in one JSON array, built up by the inserts and the erasure so far; the
        // rebuild has to reach the same from the records alone.
        const json before = {run.Panel("overview"), run.Panel("funnel"), run.Panel("ads")};
        RollupRebuild::Run(*run.storage, run.game);
        ExpectSame(json{run.Panel("overview"), run.Panel("funnel"), run.Panel("ads")}, before);
        ExpectMatchesRecords(run);

        // A paused game's records wait for the next rebuild (a bulk load), which
        // counts them and ends the pause: later records count at once again.
        RollupRebuild::Pause(*run.storage, run.game);
        // DAY0 + 11 is TODAY - 29, the first day of the 30 that the overview shows by default, so
        // counting this record too early would show in the comparison with `before`.
        run.Level(c, DAY0 + 11, 30, {{"level", 5}, {"result", "START_LEVEL"}}, 31);
        run.Ad(a, DAY0 + 11, 40, "videorewarded", "canreachreward", 0.5, "hint", 32);
        ExpectSame(json{run.Panel("overview"), run.Panel("funnel"), run.Panel("ads")}, before);
        RollupRebuild::Run(*run.storage, run.game);
        // The rebuild has now picked up both records that were stored during the pause.
        ExpectMatchesRecords(run);
        // Stored after the rebuild and compared without another one, which shows that the pause is
        // over.
        run.Level(b, DAY0 + 13, 30, {{"level", 3}, {"result", "START_LEVEL"}}, 33);
        ExpectMatchesRecords(run);

        // Deleting records one by one (as a retention sweep does) keeps them true.
        run.storage->InTransaction([&](SqlRunner& sql) {
            // The limit falls between two of a's records on DAY0 + 1: the replay arrived at second
            // 15 and goes, the win arrived at second 55 and stays. So the day remains active and
            // becomes a's first, while level 1 keeps a win without a start and gives no time for
            // `a`.
            sql.Execute("DELETE FROM event_records WHERE game_id = ? AND player_id = ? AND received_at < ?",
                        {run.game, a, (DAY0 + 1) * 86400 + 20});
        });
        // No rebuild in between: the deletion itself has to correct the panels.
        ExpectMatchesRecords(run);
    }
}

TEST_F(ActivityPanelsTest, BadParametersAreRefused) {
    // Uses the SQLite storage alone, with a game that has no records.
    auto owned = Open(Urls().front());
    Run& run = *owned;
    // Month 13 and 30 February have the right form but are no dates. Of the two ads ranges, one
    // ends before it begins and the other spans more than 24 years. 7x begins with a valid number,
    // so reading just the leading digits would wrongly accept it.
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>> cases = {
        {"overview", {{"from", "2024-13-01"}}},
        {"overview", {{"to", "yesterday"}}},
        {"overview", {{"from", "2024-02-30"}}},
        {"ads", {{"from", "2024-05-02"}, {"to", "2024-05-01"}}},
        {"ads", {{"from", "2000-01-01"}, {"to", "2024-05-01"}}},
        {"funnel", {{"stopDays", "-1"}}},
        {"funnel", {{"stopDays", "7x"}}},
    };
    for (const auto& [path, query] : cases) {
        SCOPED_TRACE(path + " " + json(query).dump());
        try {
            run.Panel(path, query);
            // Reached only when the handler did not throw. An exception of another type is not
            // caught below and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const PanelError& error) {
            EXPECT_EQ(error.status, 400);
        }
    }
    // An empty game answers with zeros and nulls, never an error.
    const json overview = run.Panel("overview");
    // The default range is 30 days and, as the next check shows, ends with TODAY.
    ASSERT_EQ(overview["days"].size(), 30u);
    EXPECT_EQ(overview["days"].back()["day"], PanelDays::Format(TODAY));
    // 0 sessions for 0 active players has no ratio.
    EXPECT_TRUE(overview["days"].back()["sessionsPerPlayer"].is_null());
    // The last cohort is TODAY's, and its day 1 is still to come, so it is null rather than 0.
    EXPECT_TRUE(overview["cohorts"].back()["day1"].is_null());
    EXPECT_EQ(run.Panel("funnel")["levels"].size(), 0u);
    EXPECT_TRUE(run.Panel("ads")["interstitialsPerSession"].is_null());
}

}  // namespace
}  // namespace GameServer
