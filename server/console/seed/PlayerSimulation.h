#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "server/console/seed/SeedRandom.h"
#include "server/console/seed/SyntheticPlayer.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// The boards a synthetic player's scores go to: the highest main-line level
/// passed (no class), and the levels won per period of the second board, in
/// the class of the player's league.
struct SeedBoards {
    Board progress;
    Board wins;
};

/// One synthetic player's play, one day at a time, as the records the game
/// would upload (gameplay and ads, in the order they happened) and the best
/// scores of each leaderboard list. Deterministic for its seed and player.
class PlayerSimulation {
public:
    /// Chapter folders with their level counts, as the game's chapter table
    /// has them (the server holds no game code); the main line is the last.
    struct ChapterLine {
        const char* folder;
        int levelCount;
    };
    static constexpr std::array<ChapterLine, 5> CHAPTERS{{{"levelschaptercheating", 50},
                                                          {"levelschapterhuman", 25},
                                                          {"levelschaptercircle", 25},
                                                          {"levelschapteraround", 20},
                                                          {"levels", 600}}};
    static constexpr std::size_t MAIN_LINE = 4;

    /// (board, bucket, class or nullopt) → (score, reached at in microseconds).
    using ScoreKey = std::tuple<std::int32_t, std::string, std::optional<std::int32_t>>;
    struct Best {
        std::int64_t score = 0;
        std::int64_t reachedAtMicros = 0;
    };

    PlayerSimulation(std::uint64_t seed, std::uint64_t index, SyntheticPlayer player, int fixtureDays);

    const SyntheticPlayer& Player() const { return player; }
    void SetId(PlayerId id) { playerId = id; }
    PlayerId Id() const { return playerId; }

    /// Plays day `day` of the fixture (which starts at `startSeconds`),
    /// appending the day's records to `out`.
    void PlayDay(int day, std::int64_t startSeconds, GameId game, const SeedBoards& boards,
                 std::vector<EventRecord>& out);

    const std::map<ScoreKey, Best>& Scores() const { return scores; }
    int ActiveDays() const { return activeDays; }
    /// The highest main-line level passed.
    int MainLevelsPassed() const { return progress[MAIN_LINE] - 1; }

private:
    struct Session;

    SeedRandom random;
    SyntheticPlayer player;
    PlayerId playerId = 0;
    bool churned = false;
    int activeDays = 0;
    int fixtureDays = 1;
    int sessions = 0;
    int versionIndex = 0;
    std::array<int, 5> progress{1, 1, 1, 1, 1};  ///< next level to pass, per chapter
    std::array<bool, 5> unlocked{false, false, false, false, true};
    int winsSinceInterstitial = 0;
    std::int32_t league = 1;
    std::map<ScoreKey, Best> scores;

    double ReturnChance(int daysSinceInstall) const;
    void PlaySession(Session& session, std::size_t chapter, int levels);
    /// One attempt at `level` of `chapter`; false when the player gave up and left.
    bool PlayLevel(Session& session, std::size_t chapter, int level, bool replay);
    /// A rewarded video asked for `placement`; true when it paid out.
    bool RewardedVideo(Session& session, const char* placement);
    void Interstitial(Session& session);
    void Banner(Session& session);
    void Native(Session& session);
    /// One format's request, load, fill, show and payout; true when shown to the end.
    bool AdCycle(Session& session, const char* format, const char* unit, double ecpm, double clickRate,
                 const char* placement);
    void Gameplay(Session& session, std::size_t chapter, int level, const char* result, int hints, bool skipped);
    void RecordScore(std::int32_t board, const std::string& bucket, std::optional<std::int32_t> clazz,
                     std::int64_t score, double at);
    void ScoreProgress(Session& session);
    void ScoreWin(Session& session);
};

}  // namespace GameServer
