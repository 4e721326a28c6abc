/*
 * Posts batches of level and ad records to a running server and checks what is stored, what is
 * flagged invalid and what is dropped as a duplicate. The helpers build records and wrap them in a
 * batch; results are read from the counts in the answer, from CountEvents and from the operator's
 * export. The later tests load the server from several threads, then stop or kill it while clients
 * are sending. They rest on one rule: a record whose batch was answered with 200 must be found
 * afterwards.
 */
#include <atomic>
#include <thread>

#include "server/api/EventLogApi.h"
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using EventLogTest = ServerTest;

// The same arguments give the same content, which the server counts as a duplicate when one player
// sends it twice. Tests that need distinct records vary the session, time or level.
nlohmann::json LevelRecord(std::int64_t userId, int session, double eventAt, int level) {
    return nlohmann::json{{"userId", userId},
                          {"sessionId", session},
                          {"appVersion", "0.1.0"},
                          {"eventAt", eventAt},
                          {"data", {{"level", level}, {"result", "WIN"}}}};
}

// Ad members sit at the top of the record, without the "data" object level records have.
nlohmann::json AdRecord(std::int64_t userId, double eventAt) {
    return nlohmann::json{{"userId", userId},   {"sessionId", 1},    {"appVersion", "0.1.0"},
                          {"eventAt", eventAt}, {"adId", "a1"},      {"adPlatform", "mediation"},
                          {"adNetwork", "net"}, {"adType", "inter"}, {"state", "show"},
                          {"revenue", 0.0012},  {"currency", "USD"}};
}

// The elements need not be objects: a test below passes numbers, text and null through here to get
// invalid records.
std::string Batch(const std::vector<nlohmann::json>& records) { return nlohmann::json{{"events", records}}.dump(); }

TEST_F(EventLogTest, BatchesAreStoredAndAResendAddsNothing) {
    auto ann = Register();
    // The -1 stands for a player id not yet known to the client; it is replaced before the resend.
    std::vector<nlohmann::json> records = {LevelRecord(-1, 1, 1700000000123.5, 1),
                                           LevelRecord(-1, 1, 1700000000456.25, 2)};
    auto first = Post("/v4/eventlog/level", Batch(records), ann.secret);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(CountEvents("level"), 2);
    // The answer was lost; the SDK restamps "userId" and sends the whole queue again plus one more.
    for (auto& r : records) r["userId"] = ann.id;
    records.push_back(LevelRecord(ann.id, 1, 1700000000999.0, 3));
    // Three records go out and two are recognised although their "userId" changed from -1 to the
    // real id, so that member plays no part in the comparison. Stored: 2 + 1 = 3.
    auto again = Post("/v4/eventlog/level", Batch(records), ann.secret);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(CountEvents("level"), 3);
    EXPECT_EQ(nlohmann::json::parse(again.body)["duplicates"], 2);
    // The ad channel is its own; an empty batch is fine.
    ASSERT_EQ(Post("/v4/eventlog/ad", Batch({AdRecord(ann.id, 1.0)}), ann.secret).status, 200);
    ASSERT_EQ(Post("/v4/eventlog/ad", "{\"events\":[]}", ann.secret).status, 200);
    EXPECT_EQ(CountEvents("ad"), 1);
}

TEST_F(EventLogTest, RecordsBelongToTheSenderWhateverTheirUserIdSays) {
    auto ann = Register();
    auto bob = Register();
    // Ann sends a record that claims to be bob's; the secret decides the owner.
    ASSERT_EQ(Post("/v4/eventlog/level", Batch({LevelRecord(bob.id, 1, 5.0, 1)}), ann.secret).status, 200);
    // The same content from bob is bob's own record, not a duplicate of ann's.
    ASSERT_EQ(Post("/v4/eventlog/level", Batch({LevelRecord(bob.id, 1, 5.0, 1)}), bob.secret).status, 200);
    std::string out;
    ASSERT_EQ(server->Admin({"export-events", "--game", game}, &out), 0);
    std::istringstream lines(out);
    // If "userId" were believed, both rows would belong to bob and the set would hold one id
    // instead of two.
    std::set<std::int64_t> owners;
    for (std::string line; std::getline(lines, line);)
        owners.insert(nlohmann::json::parse(line)["playerId"].get<std::int64_t>());
    EXPECT_EQ(owners, (std::set<std::int64_t>{ann.id, bob.id}));
}

TEST_F(EventLogTest, InvalidRecordsAreKeptAsideAndTheBatchIsStillAccepted) {
    auto ann = Register();
    auto bad = LevelRecord(ann.id, 1, 2.0, 1);
    // Still a JSON object with the required member names, but "data" is text where an object is
    // expected.
    bad["data"] = "oops";
    auto answer =
        Post("/v4/eventlog/level", Batch({LevelRecord(ann.id, 1, 1.0, 1), bad, 42, "text", nullptr}), ann.secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    // Of five elements the first is valid; the altered record, 42, "text" and null are the 4
    // invalid ones. All five are stored.
    EXPECT_EQ(nlohmann::json::parse(answer.body)["invalid"], 4);
    EXPECT_EQ(CountEvents("level"), 5);
    auto metrics = server->Request("GET", "/metrics");
    EXPECT_NE(metrics.body.find("gameserver_records_invalid_total 4"), std::string::npos) << metrics.body;
    // Invalid records count as ingested too, so this total includes the 4 above.
    EXPECT_NE(metrics.body.find("gameserver_records_ingested_total 5"), std::string::npos);
}

TEST_F(EventLogTest, ExtraMembersTheGameAddsKeepARecordValidAndTheSpecifiedOnesStayRequired) {
    auto ann = Register();
    auto chapterWin = LevelRecord(ann.id, 1, 1.0, 4);
    chapterWin["data"]["chapter"] = "levelschapterhuman";
    chapterWin["data"]["hints"] = 2;
    auto skip = LevelRecord(ann.id, 1, 2.0, 5);
    skip["data"] = {{"level", 5}, {"result", "LOSE"}, {"chapter", "levels"}, {"skipped", true}, {"hints", 1}};
    auto unknown = LevelRecord(ann.id, 1, 3.0, 6);
    unknown["data"]["somethingLater"] = nlohmann::json::array({1, 2});
    unknown["atTheTop"] = "kept";
    // Copied from the skip, so it has every extra member and lacks just the required "result".
    auto extrasWithoutResult = skip;
    extrasWithoutResult["data"].erase("result");
    auto placed = AdRecord(ann.id, 4.0);
    placed["adType"] = "videorewarded";
    placed["placement"] = "hint";
    auto placedWithoutRevenue = placed;
    placedWithoutRevenue.erase("revenue");
    struct Case {
        const char* what;
        const char* channel;
        nlohmann::json record;
        bool valid;
    };
    const Case cases[] = {
        {"the specified two members", "level", LevelRecord(ann.id, 1, 0.5, 3), true},
        {"chapter and hints", "level", chapterWin, true},
        {"a skip", "level", skip, true},
        {"members nobody reads yet", "level", unknown, true},
        {"extras do not stand in for result", "level", extrasWithoutResult, false},
        {"a placement", "ad", placed, true},
        {"a placement does not stand in for revenue", "ad", placedWithoutRevenue, false},
    };
    // Asks the checker directly first, so a wrong verdict shows up apart from any fault in the
    // endpoint or the storage.
    for (const Case& c : cases)
        EXPECT_EQ(GameServer::EventLogApi::IsWellFormed(c.channel, c.record), c.valid) << c.what;

    // Through the endpoint, stored with the flag and as sent.
    for (const Case& c : cases) {
        auto answer = Post(std::string("/v4/eventlog/") + c.channel, Batch({c.record}), ann.secret);
        ASSERT_EQ(answer.status, 200) << c.what << answer.body;
        // An invalid record does not fail the request: the status is 200 and the count carries the
        // verdict.
        EXPECT_EQ(nlohmann::json::parse(answer.body)["invalid"], c.valid ? 0 : 1) << c.what;
    }
    std::string out;
    ASSERT_EQ(server->Admin({"export-events", "--game", game}, &out), 0);
    std::istringstream lines(out);
    int validExtras = 0;
    // Rows are recognised by their content, so the test does not depend on the order of the
    // export.
    for (std::string line; std::getline(lines, line);) {
        const auto row = nlohmann::json::parse(line);
        const auto& record = row["record"];
        if (record.contains("data") && record["data"].contains("chapter") && row["valid"] == true) {
            ++validExtras;
            // Level 4 is the chapter win and level 5 the skip; each must keep the chapter it was
            // sent with.
            EXPECT_EQ(record["data"]["chapter"], record["data"]["level"] == 4 ? "levelschapterhuman" : "levels");
        }
        if (record.contains("placement")) {
            EXPECT_EQ(record["placement"], "hint");
        }
    }
    // Three stored records have a chapter, but the one without "result" is flagged invalid, which
    // leaves 2.
    EXPECT_EQ(validExtras, 2) << out;
}

TEST_F(EventLogTest, BadBatchesAreRefusedAndStoreNothing) {
    auto ann = Register();
    struct Case {
        const char* what;
        std::string body;
        std::string secret;
        int status;
    };
    // Each body has one reason to be refused. The first holds a good record and lacks the secret;
    // the last has balanced brackets, so its nesting is the problem and not its syntax.
    const Case cases[] = {
        {"no secret", Batch({LevelRecord(1, 1, 1.0, 1)}), "", 401},
        {"malformed", "{\"events\": [", ann.secret, 400},
        {"no events member", "{\"records\": []}", ann.secret, 400},
        {"events not an array", "{\"events\": {}}", ann.secret, 400},
        {"too deep", "{\"events\": [" + std::string(70, '[') + std::string(70, ']') + "]}", ann.secret, 400},
    };
    for (const auto& c : cases) {
        auto answer = Post("/v4/eventlog/level", c.body, c.secret);
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_TRUE(IsJsonError(answer)) << c.what;
    }
    // Without a channel name the count covers all channels.
    EXPECT_EQ(CountEvents(), 0);
}

TEST_F(EventLogTest, LimitIsAtLeastOneMebibyteWhateverMaxBodySays) {
    auto options = DefaultOptions();
    options.extraArgs = {"--max-body", "1000"};
    StartServer(options);
    auto ann = Register();
    // A 512 KB batch, the SDK's cap, goes in although --max-body is 1000.
    std::vector<nlohmann::json> records;
    std::size_t size = 0;
    // The counter goes into both time and level, so no two records are duplicates and the stored
    // count can equal the number sent.
    for (int i = 0; size < 512 * 1024; ++i) {
        // Records the size the game writes, so 512 KB stays within the 5,000 records a batch may hold.
        records.push_back(LevelRecord(ann.id, 1, i, i));
        records.back()["data"]["moves"] = std::string(200, 'm');
        // One more byte for the comma between records.
        size += records.back().dump().size() + 1;
    }
    ASSERT_EQ(Post("/v4/eventlog/level", Batch(records), ann.secret).status, 200);
    EXPECT_EQ(CountEvents(), static_cast<std::int64_t>(records.size()));
    // 1100 * 1024 is 1,126,400 bytes, above the limit of 1 << 20 = 1,048,576 that the answer must
    // report.
    auto huge = Post("/v4/eventlog/level", "{\"events\": [\"" + std::string(1100 * 1024, 'x') + "\"]}", ann.secret);
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(nlohmann::json::parse(huge.body)["limit"], 1 << 20);
    // Other routes keep --max-body.
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody("\"" + std::string(1000, 'n') + "\"")).status, 413);
}

TEST_F(EventLogTest, ConcurrentClientsGetTheirBatchsOwnCounts) {
    // Sixteen clients at once, two per player: each batch holds fresh records,
    // a resend of the client's previous batch, and one record both clients of
    // the player send at the same moment (stored by one of them only).
    constexpr int PLAYERS = 8;
    constexpr int ROUNDS = 25;
    constexpr int FRESH = 4;
    constexpr int RESENT = 2;
    std::vector<TestPlayer> players;
    for (int p = 0; p < PLAYERS; ++p) players.push_back(Register());
    std::atomic<int> wrong{0};
    // One counter per player: how often one of its two clients was told that the shared record was
    // stored by its batch.
    std::vector<std::atomic<int>> sharedStored(PLAYERS);
    std::vector<std::thread> clients;
    for (int c = 0; c < 2 * PLAYERS; ++c) {
        clients.emplace_back([&, c] {
            // Clients 0 and 1 act for player 0, clients 2 and 3 for player 1, and so on.
            const TestPlayer& player = players[static_cast<std::size_t>(c / 2)];
            // The session keeps the two clients of a player apart, and the time is unique per
            // round and k. Client 3 in round 2 with k = 1 sends session 103, time 201.
            auto own = [&](int round, int k) { return LevelRecord(player.id, 100 + c, round * 100 + k, k); };
            for (int round = 0; round < ROUNDS; ++round) {
                std::vector<nlohmann::json> batch;
                for (int k = 0; k < FRESH; ++k) batch.push_back(own(round, k));
                int resent = round > 0 ? RESENT : 0;
                for (int k = 0; k < resent; ++k) batch.push_back(own(round - 1, k));
                // Nothing here depends on the client, so both clients of the player build the same
                // record for a round.
                batch.push_back(LevelRecord(player.id, 1, round, 99));
                auto answer = Post("/v4/eventlog/level", Batch(batch), player.secret);
                if (answer.status != 200) {
                    ++wrong;
                    continue;
                }
                auto counts = nlohmann::json::parse(answer.body);
                int stored = counts.at("stored").get<int>();
                if (stored == FRESH + 1) sharedStored[static_cast<std::size_t>(c / 2)]++;
                // From round 1 on a batch has 4 + 2 + 1 = 7 records: 5 stored and 2 duplicates if
                // this client's shared record came first, otherwise 4 and 3. In round 0 it has 5,
                // with 0 or 1 duplicates.
                if ((stored != FRESH && stored != FRESH + 1) ||
                    counts.at("duplicates").get<int>() != static_cast<int>(batch.size()) - stored)
                    ++wrong;
            }
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(wrong.load(), 0);
    // Exactly one of the two clients may report the shared record in each round; more would mean
    // it was counted twice, fewer that both were told it was a duplicate.
    for (int p = 0; p < PLAYERS; ++p) EXPECT_EQ(sharedStored[static_cast<std::size_t>(p)].load(), ROUNDS) << p;
    // 2 * 8 * 25 * 4 = 1600 fresh records plus 8 * 25 = 200 shared ones, 1800 in all; resends add
    // nothing.
    EXPECT_EQ(CountEvents("level"), 2 * PLAYERS * ROUNDS * FRESH + PLAYERS * ROUNDS);
}

TEST_F(EventLogTest, GracefulStopKeepsEveryAcknowledgedRecord) {
    auto ann = Register();
    std::atomic<int> acknowledged{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; !stop.load() && i < 2000; ++i) {
            auto answer = Post("/v4/eventlog/level", Batch({LevelRecord(ann.id, 2, i, i)}), ann.secret);
            if (answer.status == 200) acknowledged.fetch_add(1);
        }
    });
    while (acknowledged.load() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Called before the flag is set, so the sender is still posting while the server shuts down.
    EXPECT_EQ(server->Stop(), 0);
    stop = true;
    sender.join();
    // At least, not equal: a record may be stored although its answer did not reach the sender.
    EXPECT_GE(CountEvents(), acknowledged.load());
}

TEST_F(EventLogTest, KillDuringIngestionLosesNoAcknowledgedRecord) {
    // A data folder of the test's own, kept across the kills.
    auto folder = std::filesystem::temp_directory_path() / GameServerProcess::UniqueGameId("kill");
    // The destructor also runs when an ASSERT leaves the test early. The error_code overload
    // reports failure without throwing.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{folder};
    auto options = DefaultOptions();
    options.dataDir = folder;
    StartServer(options);
    // Registered once; her secret has to work after each restart because the data folder is kept.
    auto ann = Register();
    std::atomic<int> acknowledged{0};
    int next = 0;
    for (int round = 0; round < 5; ++round) {
        if (round > 0) {
            server.reset();  // the killed one; the data folder stays
            server = std::make_unique<GameServerProcess>(options);
            ASSERT_TRUE(server->Start()) << server->Log();
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < 4; ++t) {
            // Start numbers must not overlap, or repeats would be dropped as duplicates and the
            // stored count would fall below the acknowledged one. A thread uses at most 5000 * 5 =
            // 25,000 numbers of its 100,000, and a round stays below 1,000,000. Thread 3 in round
            // 2 starts at 2,300,000.
            int base = next + t * 100000;
            senders.emplace_back([&, base] {
                for (int i = 0; !stop.load() && i < 5000; ++i) {
                    std::vector<nlohmann::json> batch;
                    for (int k = 0; k < 5; ++k) batch.push_back(LevelRecord(ann.id, round, base + i * 5 + k, k));
                    auto answer = Post("/v4/eventlog/level", Batch(batch), ann.secret);
                    // A 200 acknowledges the batch as a whole, so all five records count.
                    if (answer.status == 200) acknowledged.fetch_add(5);
                }
            });
        }
        // The wait grows from 150 to 350 ms, so the kill falls at a different point of the load in
        // each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 50 * round));
        // The kill comes before the stop flag so that it hits while the senders are still posting.
        server->Kill();
        stop = true;
        for (auto& sender : senders) sender.join();
        next += 1000000;
    }
    server = std::make_unique<GameServerProcess>(options);
    ASSERT_TRUE(server->Start());
    // With nothing acknowledged, the comparison below would hold without proving anything.
    EXPECT_GT(acknowledged.load(), 0);
    EXPECT_GE(CountEvents(), acknowledged.load());
}

}  // namespace
}  // namespace ServerTests
