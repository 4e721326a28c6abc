// Pieces every request runs, written for speed, against what they replaced:
// the fetch answer is written as text without a JSON tree and must be the
// very bytes nlohmann's dump of the same values gave, for any stored data;
// the HMAC keeps a keyed state per thread; metrics count with atomics.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/api/JsonText.h"
#include "server/api/LeaderboardApi.h"
#include "server/core/Crypto.h"
#include "server/core/JsonBody.h"
#include "server/core/Metrics.h"

namespace GameServer {
namespace {

// The item as the server built it before: a JSON object, then dump().
std::string ReferenceItem(const ScoreEntry& entry, const Player& player, std::int64_t rank) {
    nlohmann::json item;
    item["playerId"] = entry.playerId;
    item["name"] = player.name;
    item["avatarUrl"] = player.avatarUrl;
    if (entry.clazz) item["class"] = *entry.clazz;
    item["score"] = entry.score;
    item["rank"] = rank;
    item["countryCode"] = player.countryCode;
    nlohmann::json metadata = nlohmann::json::object();
    if (!entry.metadata.empty()) {
        auto parsed = ParseJsonBody(entry.metadata);
        if (parsed.value && parsed.value->is_object()) metadata = std::move(*parsed.value);
    }
    item["metadata"] = std::move(metadata);
    return item.dump();
}

TEST(FetchAnswerTest, ItemsAreTheBytesOfTheJsonTreesDump) {
    std::string controls;
    for (int c = 0; c < 0x80; ++c) controls += static_cast<char>(c);
    struct Case {
        ScoreEntry entry;
        Player player;
        std::int64_t rank;
    };
    const Case cases[] = {
        {{7, std::nullopt, 120, "", 0}, {7, 1, "Ann", "", "", ""}, 1},
        {{8, 3, -45, "{\"stage\":3,\"tags\":[\"a\"]}", 0}, {8, 1, "Bob", "", "https://a/b?c=d&e", "FR"}, 2},
        {{9, INT32_MIN, -(std::int64_t{1} << 53) + 1,
          "{\"z\": 1, \"a\": {\"y\": [1.5, -0.0, 1e300, 12345678901234567890]}}", 0},
         {9, 1, "Robert'); DROP TABLE players;--", "", "\\\"quoted\\\"", "x"},
         9007199254740991},
        {{10, 0, 0, "[1,2]", 0}, {10, 1, controls, controls, controls, ""}, 3},         // not an object: {}
        {{11, std::nullopt, 5, "{\"a\":", 0}, {11, 1, "Zoë 名前 😀", "é", "ü", ""}, 4},  // malformed: {}
        {{12, std::nullopt, 5, std::string(70, '[') + std::string(70, ']'), 0}, {12, 1, "", "", "", ""}, 5},
        {{13, std::nullopt, 5, "{\"s\":\"line\\nbreak \\u0001 \\u00e9 \\ud83d\\ude00\"}", 0},
         {13, 1, "\x7f", "", "", ""},
         6},
    };
    for (const auto& c : cases) {
        std::string written;
        LeaderboardApi::AppendItem(written, c.entry, c.player, c.rank);
        EXPECT_EQ(written, ReferenceItem(c.entry, c.player, c.rank)) << "player " << c.entry.playerId;
        // A second time from the per-thread memo of shown metadata.
        written.clear();
        LeaderboardApi::AppendItem(written, c.entry, c.player, c.rank);
        EXPECT_EQ(written, ReferenceItem(c.entry, c.player, c.rank)) << "player " << c.entry.playerId << ", again";
        // From the text kept in the row once written, at another rank too.
        ShownRow row{c.entry, c.player};
        ASSERT_FALSE(LeaderboardApi::ShownText(row).text.empty());
        for (std::int64_t rank : {c.rank, std::int64_t{1000000}}) {
            written.clear();
            LeaderboardApi::AppendRow(written, row, rank);
            EXPECT_EQ(written, ReferenceItem(c.entry, c.player, rank)) << "player " << c.entry.playerId << ", kept";
        }
    }
}

TEST(FetchAnswerTest, TextThatIsNotUtf8FailsAsTheTreeDid) {
    for (std::string bad : {"\xff", "ab\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        std::string out;
        EXPECT_THROW(nlohmann::json(bad).dump(), nlohmann::json::type_error);
        EXPECT_THROW(JsonText::AppendString(out, bad), nlohmann::json::type_error);
        // A kept row is left unwritten, so its fetch fails the same way, every time.
        ShownRow row{{1, std::nullopt, 5, "", 0}, {1, 1, bad, "", "", ""}};
        EXPECT_TRUE(LeaderboardApi::ShownText(row).text.empty());
        EXPECT_THROW(LeaderboardApi::AppendRow(out, row, 1), nlohmann::json::type_error);
        EXPECT_THROW(LeaderboardApi::AppendRow(out, row, 2), nlohmann::json::type_error);
    }
}

TEST(CryptoTest, HmacMatchesTheStandardVectorsWhateverTheKeyBefore) {
    // RFC 4231, cases 2 and 1; alternating keys on one thread reuses no state of the other key.
    const std::string key1(20, '\x0b');
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Crypto::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
                  "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        EXPECT_EQ(Crypto::HmacSha256Hex(key1, "Hi There"),
                  "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    }
    EXPECT_EQ(Crypto::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(MetricsTest, BucketsStayCumulative) {
    Metrics metrics;
    for (double seconds : {0.0001, 0.0005, 0.003, 0.003, 7.0}) metrics.CountRequest("/r", 200, seconds);
    metrics.CountRequest("/r", 404, 0.02);
    std::string text = metrics.Render();
    for (const char* line : {"gameserver_requests_total{route=\"/r\",status=\"200\"} 5\n",
                             "gameserver_requests_total{route=\"/r\",status=\"404\"} 1\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"0.0005\"} 2\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"0.001\"} 2\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"0.005\"} 4\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"0.025\"} 5\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"2.5\"} 5\n",
                             "gameserver_request_duration_seconds_bucket{route=\"/r\",le=\"+Inf\"} 6\n",
                             "gameserver_request_duration_seconds_count{route=\"/r\"} 6\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

}  // namespace
}  // namespace GameServer
