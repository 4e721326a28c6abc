/*
 * Fills a game with generated players and their history, stage by stage. Players are drawn, sorted
 * and inserted, and the ids the database returns are set on their simulations. The days are then
 * played in sequence, a background task building the next one while the calling thread stores the
 * current one. Scores and bindings are read from the simulations after the last day, and the
 * roll-ups are counted at the end. The order matters, since each stage uses what earlier ones left
 * in the simulations or the storage.
 */
#include "server/console/seed/SyntheticSeed.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "server/console/rollup/RollupRebuild.h"
#include "server/console/seed/PlayerSimulation.h"
#include "server/console/seed/SeedWriter.h"
#include "server/core/Crypto.h"

namespace GameServer {
namespace {

// Board 1: the main-line levels passed, weekly periods; board 2: levels won per day.
constexpr std::int32_t PROGRESS_BOARD = 1;
constexpr std::int32_t WINS_BOARD = 2;

// A board that already exists is returned as it is, so its own period and anchor win over the ones
// passed in.
Board EnsureBoard(Storage& storage, GameId game, std::int32_t number, std::int64_t periodSeconds, std::int64_t anchor) {
    if (auto found = storage.FindBoard(game, number)) return *found;
    Board board{game, number, periodSeconds, anchor};
    storage.SetBoard(board);
    return board;
}

// Every player's day, built on `threads` threads; the records in the order
// they reached the server (ties in player order, so the result never depends
// on the threads).
std::vector<EventRecord> PlayDay(std::vector<PlayerSimulation>& players, int day, std::int64_t start, GameId game,
                                 const SeedBoards& boards, unsigned threads) {
    std::vector<std::vector<EventRecord>> parts(threads);
    std::vector<std::thread> workers;
    // Rounded up, so no player is left over: 10 players on 4 threads give shares of 3, 3, 3 and 1.
    // With 5 players the share is 2 and the last thread gets an empty range, which the min() calls
    // below keep within bounds.
    const std::size_t share = (players.size() + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it. A thread touches only its
        // own range of players and its own part, so no lock is needed.
        workers.emplace_back([&, t] {
            const std::size_t begin = std::min(players.size(), t * share);
            const std::size_t end = std::min(players.size(), begin + share);
            for (std::size_t i = begin; i < end; ++i) players[i].PlayDay(day, start, game, boards, parts[t]);
        });
    }
    for (auto& worker : workers) worker.join();
    std::vector<EventRecord> records;
    std::size_t total = 0;
    for (const auto& part : parts) total += part.size();
    records.reserve(total);
    // Joining the parts in thread order restores player order for any number of threads; the
    // stable sort then keeps it among equal receive times.
    for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(records));
    std::stable_sort(records.begin(), records.end(),
                     [](const EventRecord& a, const EventRecord& b) { return a.receivedAt < b.receivedAt; });
    return records;
}

// A few players who come back often bind an account.
std::vector<SeedBinding> Bindings(const std::vector<PlayerSimulation>& players, std::uint64_t seed) {
    std::vector<SeedBinding> bindings;
    SeedRandom random(seed, 0xB1D);
    for (const auto& p : players) {
        // The chance is drawn only for players with at least 3 active days, so this shared stream
        // depends on how the days were played. The account text has a generator of its own and
        // does not.
        if (p.ActiveDays() < 3 || !random.Chance(0.08)) continue;
        SeedBinding binding;
        binding.player = p.Id();
        // The account's text from the player's id: seeding a game twice gives no account twice.
        SeedRandom account(seed ^ 0xACC0, static_cast<std::uint64_t>(p.Id()));
        const double provider = random.Uniform();
        // The split is 60% google, 30% facebook and 10% apple. A google id here has 21 digits: a
        // leading 1, then 11 and 9 more.
        if (provider < 0.6) {
            binding.provider = "google";
            binding.accountId = "1" + std::to_string(account.Between(10000000000, 99999999999)) +
                                std::to_string(account.Between(100000000, 999999999));
        } else if (provider < 0.9) {
            binding.provider = "facebook";
            binding.accountId = std::to_string(account.Between(1000000000000000, 9999999999999999));
        } else {
            binding.provider = "apple";
            binding.accountId = "00" + std::to_string(account.Between(1000, 9999)) + "." + account.Hex(16) + "." +
                                std::to_string(account.Between(1000, 9999));
        }
        binding.loginTokenHash = Crypto::Sha256Hex("synthetic login " + account.Hex(16));
        bindings.push_back(std::move(binding));
    }
    return bindings;
}

}  // namespace

SyntheticSeedSummary SyntheticSeed::Run(Storage& storage, const Game& game, const SyntheticSeedOptions& options,
                                        const std::function<void(const std::string&)>& progress) {
    // 0 players is accepted: the boards are still created and the days run empty. At least one day
    // is needed, because day 0 is built without a further check.
    if (options.players < 0 || options.days < 1) throw std::invalid_argument("players >= 0 and days >= 1 are required");
    const auto began = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    auto say = [&](const std::string& line) {
        if (progress) progress(line);
    };
    // hardware_concurrency may report 0, which the clamp turns into 1; a 16-core machine gets 4.
    // PlayDay divides by this number, so it must not be 0.
    const unsigned threads =
        options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);

    // The weekly anchor, 345600 seconds, is Monday 5 January 1970, so weeks turn over at midnight
    // UTC before Monday.
    SeedBoards boards{EnsureBoard(storage, game.id, PROGRESS_BOARD, 7 * 24 * 3600, 4 * 24 * 3600),
                      EnsureBoard(storage, game.id, WINS_BOARD, 24 * 3600, 0)};

    // Players in the order they registered, so ids grow with time as on a live server.
    std::vector<PlayerSimulation> players;
    players.reserve(static_cast<std::size_t>(options.players));
    for (std::int64_t i = 0; i < options.players; ++i) {
        // Each player draws from a stream of their own (0, 2, 4, ...), so asking for more players
        // leaves the traits of the earlier ones unchanged.
        SeedRandom random(options.seed, static_cast<std::uint64_t>(i) * 2);
        players.emplace_back(options.seed, static_cast<std::uint64_t>(i),
                             SyntheticPlayer::Make(random, options.startSeconds, options.days), options.days);
    }
    std::stable_sort(players.begin(), players.end(), [](const PlayerSimulation& a, const PlayerSimulation& b) {
        return a.Player().registerAt < b.Player().registerAt;
    });
    SeedWriter writer(storage, game.id, storage.Dialect() == SqlDialect::Postgres ? options.eventWriters : 1);
    {
        std::vector<NewPlayer> registrations;
        std::vector<std::string> countries;
        registrations.reserve(players.size());
        countries.reserve(players.size());
        for (const auto& p : players) {
            registrations.push_back(p.Player().registration);
            countries.push_back(p.Player().countryCode);
        }
        // Both lists follow the order of `players` and AddPlayers keeps it, so ids[i] belongs to
        // players[i].
        const auto ids = writer.AddPlayers(registrations, countries);
        // Secret hashes are unique across games: each is bound to the id the player got.
        std::vector<std::string> secrets;
        secrets.reserve(ids.size());
        for (std::size_t i = 0; i < players.size(); ++i) {
            // Ids must be set before the first day is built: AddEvents picks a record's lane by
            // its player id, and scores and bindings read Id() later.
            players[i].SetId(ids[i]);
            secrets.push_back(Crypto::Sha256Hex(registrations[i].secretHash + ":" + std::to_string(ids[i])));
        }
        writer.AddSecrets(ids, secrets);
    }
    SyntheticSeedSummary summary;
    summary.players = options.players;
    say(std::to_string(summary.players) + " players in " + std::to_string(elapsed()) + " s");

    // The game's roll-ups are counted once at the end, each player in one
    // pass, instead of by the triggers at every stored batch.
    RollupRebuild::Pause(storage, game.id);

    // The next day is built while the storage writes this one.
    auto build = [&](int day) { return PlayDay(players, day, options.startSeconds, game.id, boards, threads); };
    // The task uses `players` and other locals by reference. If storing throws, this future is
    // destroyed before them, and its destructor waits for the running task.
    std::future<std::vector<EventRecord>> next = std::async(std::launch::async, build, 0);
    for (int day = 0; day < options.days; ++day) {
        std::vector<EventRecord> records = next.get();
        // Started only after get() has returned, because building a day changes the simulations
        // and two days must not do so at once.
        if (day + 1 < options.days) next = std::async(std::launch::async, build, day + 1);
        // Counts the records built, not those AddEvents reports as new; any channel other than
        // "ad" counts as a level record.
        for (const auto& record : records) (record.channel == "ad" ? summary.adRecords : summary.levelRecords)++;
        writer.AddEvents(records);
        // A run of 25 days reports after days 10, 20 and 25.
        if ((day + 1) % 10 == 0 || day + 1 == options.days)
            say("day " + std::to_string(day + 1) + " of " + std::to_string(options.days) + ": " +
                std::to_string(summary.levelRecords + summary.adRecords) + " records in " + std::to_string(elapsed()) +
                " s");
    }

    std::vector<SeedScore> scores;
    // No build is running any more, so the simulations can be read here without a lock. Best
    // scores of 0 are left out.
    for (const auto& p : players)
        for (const auto& [key, best] : p.Scores())
            if (best.score > 0)
                scores.push_back(SeedScore{p.Id(), std::get<0>(key), std::get<1>(key), std::get<2>(key), best.score,
                                           best.reachedAtMicros});
    writer.AddScores(scores);
    summary.scores = static_cast<std::int64_t>(scores.size());
    // Has to follow the last day, since it reads each player's final count of active days.
    const auto bindings = Bindings(players, options.seed);
    writer.AddBindings(bindings);
    summary.bindings = static_cast<std::int64_t>(bindings.size());
    const double stored = elapsed();
    RollupRebuild::Run(storage, game.id);
    say("roll-ups of the game counted in " + std::to_string(elapsed() - stored) + " s");
    // Taken after the roll-ups, so the total includes them.
    summary.seconds = elapsed();
    return summary;
}

}  // namespace GameServer
