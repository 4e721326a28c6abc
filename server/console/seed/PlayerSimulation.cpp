#include "server/console/seed/PlayerSimulation.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "server/console/seed/SyntheticRecords.h"
#include "server/core/Clock.h"

namespace GameServer {
namespace {

// App versions with the fixture day (as a share of its length) each was
// released on. The first one's records lack the extra members (chapter,
// hints, skips, placement) that came with the second.
constexpr std::array<std::pair<const char*, double>, 3> VERSIONS{{{"1.4.2", 0.0}, {"1.5.0", 0.12}, {"1.5.1", 0.6}}};

// Networks of the mediation, by how often each wins an auction.
constexpr std::array<const char*, 5> NETWORKS{"admob", "applovin", "unityads", "meta", "ironsource"};
constexpr std::array<double, 5> NETWORK_SHARES{35, 25, 15, 15, 10};

// Ad units and how often a load is filled, per format.
constexpr const char* REWARDED_UNIT = "standin-rewarded-1";
constexpr const char* INTERSTITIAL_UNIT = "standin-interstitial-1";
constexpr const char* BANNER_UNIT = "standin-banner-1";
constexpr const char* NATIVE_UNIT = "standin-native-1";

double FillRate(const std::string& format) {
    if (format == "videorewarded") return 0.93;
    if (format == "inter") return 0.86;
    if (format == "banner") return 0.96;
    return 0.72;
}

// Revenue per thousand impressions in USD, for a tier-1 market.
constexpr double REWARDED_ECPM = 14.0;
constexpr double INTERSTITIAL_ECPM = 8.0;
constexpr double BANNER_ECPM = 0.6;
constexpr double NATIVE_ECPM = 2.2;

// Some levels are much harder than their neighbours (the same ones for everyone).
double Hardness(std::size_t chapter, int level) {
    std::uint64_t h = (chapter + 1) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(level) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    const double u = static_cast<double>(h % 1000) / 1000.0;
    return u > 0.85 ? (u - 0.85) / 0.15 : 0.0;
}

double TierFactor(int tier) { return tier == 1 ? 1.0 : tier == 2 ? 0.38 : 0.14; }

}  // namespace

/// The session being played: its clock and the records it produced so far.
struct PlayerSimulation::Session {
    int id = 0;
    double at = 0;  ///< seconds since 1970 UTC, on the real clock
    std::string version;
    GameId game = 0;
    const SeedBoards* boards = nullptr;
    bool legacy = false;  ///< an app version without the extra members
    std::vector<std::pair<const char*, nlohmann::json>> records;
};

PlayerSimulation::PlayerSimulation(std::uint64_t seed, std::uint64_t index, SyntheticPlayer who, int days)
    : random(seed, index * 2 + 1), player(std::move(who)), fixtureDays(std::max(1, days)) {
    league = 1 + static_cast<std::int32_t>(std::min(2.0, player.engagement * 3.0));
    // A new player installs the version of the day.
    for (std::size_t i = 0; i < VERSIONS.size(); ++i)
        if (player.registerDay >= static_cast<int>(VERSIONS[i].second * fixtureDays))
            versionIndex = static_cast<int>(i);
}

double PlayerSimulation::ReturnChance(int daysSinceInstall) const {
    // Day 1 brings back about a quarter of a cohort; the chance decays
    // with the days since the install and rises with engagement.
    const double e = player.engagement;
    // The devoted few hardly lose interest.
    return std::min(0.95,
                    (0.06 + 0.9 * std::pow(e, 0.5)) * std::pow(1.0 + daysSinceInstall, -0.5 * (1.0 - 0.65 * e * e)));
}

void PlayerSimulation::PlayDay(int day, std::int64_t startSeconds, GameId game, const SeedBoards& boards,
                               std::vector<EventRecord>& out) {
    if (churned || day < player.registerDay) return;
    const std::int64_t dayStart = startSeconds + std::int64_t{day} * 86400;
    const int sinceInstall = day - player.registerDay;
    if (sinceInstall > 0) {
        if (!random.Chance(ReturnChance(sinceInstall))) {
            // A day away may be the first of leaving for good.
            if (random.Chance(0.01 + 0.12 * (1.0 - player.engagement) * (1.0 - player.engagement))) churned = true;
            return;
        }
    }
    ++activeDays;
    // Newer versions reach players who come back after their release.
    while (versionIndex + 1 < static_cast<int>(VERSIONS.size()) &&
           day >= static_cast<int>(VERSIONS[static_cast<std::size_t>(versionIndex) + 1].second * fixtureDays) &&
           random.Chance(0.5))
        ++versionIndex;

    int sessionsToday = 1 + random.Geometric(1.0 / (1.3 + 1.2 * player.engagement), 6);
    double at = sinceInstall == 0 ? static_cast<double>(player.registerAt)
                                  : static_cast<double>(dayStart) + random.Uniform() * 72000.0;
    for (int s = 0; s < sessionsToday; ++s) {
        if (at >= static_cast<double>(dayStart + 86400) - 600) break;
        Session session;
        session.id = ++sessions;
        session.at = at + random.Uniform();
        session.version = VERSIONS[static_cast<std::size_t>(versionIndex)].first;
        session.legacy = versionIndex == 0;
        session.game = game;
        session.boards = &boards;

        // The banner loads with the first session of the day and stays.
        if (s == 0 && progress[MAIN_LINE] >= 3) Banner(session);
        if (random.Chance(0.05)) Native(session);
        const int levels =
            1 + random.Geometric(
                    1.0 / (1.2 + 8.0 * std::pow(player.engagement, 3.0) + (player.engagement >= 1.0 ? 20.0 : 0.0)), 80);
        std::size_t chapter = MAIN_LINE;
        if (progress[MAIN_LINE] > 25 && random.Chance(0.12)) {
            chapter = static_cast<std::size_t>(random.Weighted({4, 2, 2, 1}));
            if (!unlocked[chapter]) {
                if (RewardedVideo(session, "unlock")) unlocked[chapter] = true;
                else chapter = MAIN_LINE;
            }
        }
        PlaySession(session, chapter, levels);

        // Uploaded at the session's end; now and then only a day or so later
        // (the app was killed offline).
        double received = session.at + 1.0 + random.Uniform() * 20.0;
        if (random.Chance(0.03)) received += 3600.0 + random.Uniform() * 40.0 * 3600.0;
        const auto receivedAt = static_cast<std::int64_t>(received);
        for (auto& [channel, record] : session.records)
            out.push_back(SyntheticRecords::Stored(game, playerId, channel, record, receivedAt));
        at = session.at + 300.0 + random.Exponential(4.0 * 3600.0);
        if (churned) break;
    }
}

void PlayerSimulation::PlaySession(Session& session, std::size_t chapter, int levels) {
    for (int played = 0; played < levels; ++played) {
        if (progress[chapter] > CHAPTERS[chapter].levelCount) {
            if (chapter == MAIN_LINE) return;
            chapter = MAIN_LINE;  // a finished chapter sends the player back to the main line
            if (progress[chapter] > CHAPTERS[chapter].levelCount) return;
        }
        const bool replay = progress[chapter] > 3 && random.Chance(0.04);
        const int level = replay ? static_cast<int>(random.Between(1, progress[chapter] - 1)) : progress[chapter];
        if (!PlayLevel(session, chapter, level, replay)) return;
    }
    // Many sessions end in the middle of a level that was just started.
    if (random.Chance(0.35) && progress[chapter] <= CHAPTERS[chapter].levelCount) {
        Gameplay(session, chapter, progress[chapter], "START_LEVEL", 0, false);
        session.at += 5.0 + random.Exponential(30.0);
    }
}

bool PlayerSimulation::PlayLevel(Session& session, std::size_t chapter, int level, bool replay) {
    Gameplay(session, chapter, level, replay ? "REPLAY" : "START_LEVEL", 0, false);
    const double depth = std::min(1.0, level / 250.0);
    session.at += 15.0 + level * 0.15 + random.Exponential(35.0 + 60.0 * depth);
    const double stuck =
        replay ? 0.02 : std::max(0.02, 0.05 + 0.2 * depth + 0.3 * Hardness(chapter, level) - 0.08 * player.skill);
    int hints = 0;
    if (random.Chance(stuck)) {
        const double choice = random.Uniform();
        if (choice < 0.45) {
            // Stuck: a hint for a rewarded video, sometimes a second one.
            if (!RewardedVideo(session, "hint")) return false;
            hints = 1;
            if (random.Chance(0.2) && RewardedVideo(session, "hint")) hints = 2;
            session.at += 10.0 + random.Exponential(25.0);
        } else if (choice < 0.65) {
            if (!RewardedVideo(session, "skip")) return false;
            Gameplay(session, chapter, level, "LOSE", hints, true);
            if (level == progress[chapter]) ++progress[chapter];
            if (chapter == MAIN_LINE) ScoreProgress(session);
            return true;
        } else {
            // Gave up: the level stays started, the session ends.
            if (random.Chance(0.15 * (1.0 - player.engagement))) churned = true;
            return false;
        }
    }
    Gameplay(session, chapter, level, "WIN", hints, false);
    if (!replay && level == progress[chapter]) {
        Gameplay(session, chapter, level, "PASS_FIRSTTIME", 0, false);
        ++progress[chapter];
        if (chapter == MAIN_LINE) ScoreProgress(session);
    }
    ScoreWin(session);
    session.at += 2.0 + random.Exponential(4.0);
    if (progress[MAIN_LINE] > 10 && ++winsSinceInterstitial >= 6) {
        winsSinceInterstitial = 0;
        Interstitial(session);
    }
    return true;
}

bool PlayerSimulation::RewardedVideo(Session& session, const char* placement) {
    return AdCycle(session, "videorewarded", REWARDED_UNIT, REWARDED_ECPM, 0.03, placement);
}

void PlayerSimulation::Interstitial(Session& session) {
    AdCycle(session, "inter", INTERSTITIAL_UNIT, INTERSTITIAL_ECPM, 0.015, nullptr);
}

void PlayerSimulation::Banner(Session& session) {
    AdCycle(session, "banner", BANNER_UNIT, BANNER_ECPM, 0.006, nullptr);
}

void PlayerSimulation::Native(Session& session) { AdCycle(session, "native", NATIVE_UNIT, NATIVE_ECPM, 0.01, nullptr); }

bool PlayerSimulation::AdCycle(Session& session, const char* format, const char* unit, double ecpm, double clickRate,
                               const char* placement) {
    const char* network = NETWORKS[random.Weighted({NETWORK_SHARES.begin(), NETWORK_SHARES.end()})];
    const bool rewarded = placement != nullptr;
    // The network's price for this showing: the market's level with some spread, in whole micro-dollars.
    const double price =
        std::round(ecpm / 1000.0 * TierFactor(player.countryTier) * std::exp(random.Normal(0.0, 0.35)) * 1e6) / 1e6;
    auto record = [&](const char* state, double revenue) {
        nlohmann::json r =
            SyntheticRecords::Header(playerId, session.id, session.version,
                                     (session.at + static_cast<double>(player.clockSkewSeconds)) * 1000.0);
        r["adId"] = unit;
        r["adPlatform"] = "appodeal";
        r["adNetwork"] = network;
        r["adType"] = format;
        r["state"] = state;
        r["revenue"] = revenue;
        r["currency"] = "USD";
        if (rewarded && !session.legacy) r["placement"] = placement;
        session.records.emplace_back("ad", std::move(r));
        session.at += 0.05 + random.Uniform() * 0.5;
    };
    record("request", 0.0);
    record("load", 0.0);
    session.at += random.Exponential(1.5);
    if (!random.Chance(FillRate(format))) {
        record("loadfail", 0.0);
        return false;
    }
    record("loadsuccess", 0.0);
    record("show", 0.0);
    record("impression", price);
    if (random.Chance(clickRate)) record("clickad", 0.0);
    if (!rewarded) {
        session.at += std::string_view(format) == "inter" ? 5.0 + random.Exponential(8.0) : 0.0;
        return true;
    }
    session.at += 15.0 + random.Uniform() * 15.0;
    // A few close the video before its end and get nothing.
    if (random.Chance(0.05)) return false;
    record("canreachreward", price);
    return true;
}

void PlayerSimulation::Gameplay(Session& session, std::size_t chapter, int level, const char* result, int hints,
                                bool skipped) {
    // The old version logged no skip at all.
    if (session.legacy && skipped) return;
    nlohmann::json r = SyntheticRecords::Header(playerId, session.id, session.version,
                                                (session.at + static_cast<double>(player.clockSkewSeconds)) * 1000.0);
    nlohmann::json data{{"level", level}, {"result", result}};
    if (!session.legacy) data["chapter"] = CHAPTERS[chapter].folder;
    if (hints > 0 && !session.legacy) data["hints"] = hints;
    if (skipped) data["skipped"] = true;
    r["data"] = std::move(data);
    session.records.emplace_back("level", std::move(r));
    session.at += 0.01 + random.Uniform() * 0.2;
}

void PlayerSimulation::RecordScore(std::int32_t board, const std::string& bucket, std::optional<std::int32_t> clazz,
                                   std::int64_t score, double at) {
    Best& best = scores[ScoreKey{board, bucket, clazz}];
    if (score <= best.score) return;
    best.score = score;
    best.reachedAtMicros = static_cast<std::int64_t>(at * 1e6);
}

void PlayerSimulation::ScoreProgress(Session& session) {
    // The game posts the levels passed; each scope keeps the best.
    const Board& board = session.boards->progress;
    const auto now = static_cast<std::int64_t>(session.at);
    const std::int64_t passed = progress[MAIN_LINE] - 1;
    RecordScore(board.number, "lifetime", std::nullopt, passed, session.at);
    RecordScore(board.number, Periods::PeriodBucket(now, board.periodAnchor, board.periodSeconds), std::nullopt, passed,
                session.at);
    RecordScore(board.number, Periods::MonthBucket(now), std::nullopt, passed, session.at);
}

void PlayerSimulation::ScoreWin(Session& session) {
    // Wins within the board's current period; the lifetime and month lists keep the best period.
    const Board& board = session.boards->wins;
    const auto now = static_cast<std::int64_t>(session.at);
    const std::string period = Periods::PeriodBucket(now, board.periodAnchor, board.periodSeconds);
    const std::int64_t wins = scores[ScoreKey{board.number, period, league}].score + 1;
    RecordScore(board.number, period, league, wins, session.at);
    RecordScore(board.number, "lifetime", league, wins, session.at);
    RecordScore(board.number, Periods::MonthBucket(now), league, wins, session.at);
}

}  // namespace GameServer
