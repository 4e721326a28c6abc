// Handlers off the event loops: with storage stalled (its write lock held
// elsewhere) and the worker pool full, health still answers at once and
// further requests get 503 with Retry-After at once.
#include <sqlite3.h>

#include <thread>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using WorkerPoolTest = ServerTest;

double SecondsOf(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(WorkerPoolTest, AFullPoolAnswers503AtOnceWhileHealthStillAnswers) {
    if (std::getenv("GAMESERVER_TEST_STORAGE")) GTEST_SKIP() << "stalls the data folder's own SQLite file";
    auto options = DefaultOptions();
    options.extraArgs = {"--workers", "1", "--worker-queue", "2"};
    StartServer(options);
    ASSERT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
    // Another process's write lock: every registration waits on it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((server->DataDir() / "gameserver.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // More than the worker and its queue hold; SQLite may refuse some at once
    // (a lock it will not wait for), so the pool is filled several times over.
    std::vector<std::thread> waiting;
    std::vector<TestSupport::HttpAnswer> late(8);
    for (int i = 0; i < 8; ++i) {
        waiting.emplace_back([&, i] { late[i] = Post("/v3/games/players", RegistrationBody()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A load balancer is told to send elsewhere while the pool is full.
    EXPECT_EQ(Get("/readyz").status, 503);
    long health = 0;
    EXPECT_LT(SecondsOf([&] { health = Get("/healthz").status; }), 1.0);
    EXPECT_EQ(health, 200);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (auto& thread : waiting) thread.join();
    int busy = 0;
    for (auto& answer : late) {
        EXPECT_TRUE(answer.status == 200 || answer.status == 503) << answer.status << " " << answer.body;
        if (answer.status == 503 && answer.body.find("server busy") != std::string::npos) {
            EXPECT_EQ(answer.headers["retry-after"], "1");
            ++busy;
        }
    }
    EXPECT_GE(busy, 1) << "beyond the worker and its queue of 2, requests are refused at once";
    auto metrics = Get("/metrics").body;
    EXPECT_EQ(metrics.find("gameserver_worker_rejected_total 0\n"), std::string::npos);
    EXPECT_EQ(Get("/readyz").status, 200);
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
}

}  // namespace
}  // namespace ServerTests
