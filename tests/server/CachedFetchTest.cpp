// A fetch answered from the server's memory shows every change at once:
// renames, new scores, countries set by the operator, a log-in's new secret.
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using CachedFetchTest = ServerTest;

// Searches the fetched window in order. A player outside it gives an empty object, whose "name" or
// "score" then reads as null, so a missing row fails the caller's comparison instead of throwing.
nlohmann::json ItemOf(const nlohmann::json& list, std::int64_t id) {
    for (const auto& item : list.at("items"))
        if (item.at("playerId") == id) return item;
    return nlohmann::json::object();
}

// Each step changes one thing and reads the list again as bob, who made none of ann's changes
// himself.
TEST_F(CachedFetchTest, EveryChangeShowsInTheNextFetch) {
    auto ann = Register("\"Ann\"");
    auto bob = Register("\"Bob\"");
    ASSERT_EQ(AddScore(ann, 10, {}, R"({"skin":1})").status, 200);
    ASSERT_EQ(AddScore(bob, 20).status, 200);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ItemOf(Fetch(bob, "lifetime", 10, 5), ann.id)["name"], "Ann");  // warm

    ASSERT_EQ(Post("/v3/games/players/name", nlohmann::json{{"playerId", ann.id}, {"name", "Anna"}}.dump(), ann.secret)
                  .status,
              200);
    EXPECT_EQ(ItemOf(Fetch(bob, "lifetime", 10, 5), ann.id)["name"], "Anna");

    ASSERT_EQ(AddScore(ann, 30, {}, R"({"skin":2})").status, 200);
    auto list = Fetch(bob, "lifetime", 10, 5);
    // Ann's 30 now passes bob's 20, so the order flips as well as the score. A list kept from
    // before the write would still put bob first.
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{ann.id, bob.id}));
    EXPECT_EQ(ItemOf(list, ann.id)["score"], 30);
    EXPECT_EQ(ItemOf(list, ann.id)["metadata"], nlohmann::json({{"skin", 2}}));

    ASSERT_EQ(server->Admin({"set-country", "--game", game, "--player", std::to_string(ann.id), "VN"}), 0);
    EXPECT_EQ(ItemOf(Fetch(bob, "lifetime", 10, 5), ann.id)["countryCode"], "VN");
}

TEST_F(CachedFetchTest, ALogInsNewSecretAndTheOldOneNameOnlyTheirPlayer) {
    auto ann = Register();
    auto bob = Register();
    ASSERT_EQ(AddScore(ann, 1).status, 200);
    ASSERT_EQ(AddScore(bob, 2).status, 200);
    // Uses ann's first secret in a fetch before the log-in, so the checks below also cover a
    // secret the server has already met.
    Fetch(ann, "lifetime", 5, 0);
    auto login = Post("/v4/games/services/login", nlohmann::json{{"authSource", "google"},
                                                                 {"authId", "acc-c"},
                                                                 {"authToken", "fake-token:acc-c"},
                                                                 {"name", "Ann"},
                                                                 {"playerId", ann.id},
                                                                 {"deviceId", ann.deviceId},
                                                                 {"advertisingId", ""}}
                                                      .dump());
    ASSERT_EQ(login.status, 200) << login.body;
    TestPlayer annAgain = ann;
    annAgain.secret = nlohmann::json::parse(login.body).at("secret");
    ASSERT_NE(annAgain.secret, ann.secret);
    // The log-in adds a secret and leaves the earlier one valid, so both must work. With limit 1
    // and nobody above, the window starts at the asking player: ann's 1 ranks below bob's 2, yet
    // her own row is the one returned.
    for (const auto* who : {&ann, &annAgain}) {
        EXPECT_EQ(Fetch(*who, "lifetime", 1, 0)["items"][0]["playerId"], ann.id);
        // Naming another player with a cached secret is still refused.
        std::string path = "/v3/games/leaderboards/7/scopes/lifetime?limit=1&playerId=" + std::to_string(bob.id);
        EXPECT_EQ(Get(path, who->secret).status, 403);
    }
    EXPECT_EQ(Fetch(bob, "lifetime", 1, 0)["items"][0]["playerId"], bob.id);
}

}  // namespace
}  // namespace ServerTests
