// The server under attack: malformed HTTP, methods it does not serve,
// descriptor exhaustion, connections beyond the limit, bodies that never
// finish, and batches whose parse would cost many times their size.
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <thread>

#include "tests/server/RawHttp.h"
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using AttackTest = ServerTest;

/// The server's resident memory in bytes.
std::int64_t ResidentBytes(pid_t pid) {
    // Scans the process status for its VmRSS line, which Linux gives in kB. atoll skips the blanks
    // after the six-character label and stops at the unit, so "VmRSS: 2048 kB" gives 2048 * 1024 =
    // 2097152. Without such a line the result is -1.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

/// Lets this test process hold many connections.
void RaiseOwnDescriptorLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // A process may raise its soft limit up to the hard one without special rights.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

/// /healthz on a fresh connection: true when it answers 200 within `wait`.
bool HealthAnswers(int port, std::chrono::milliseconds wait) {
    // A new connection each time, so the answer also shows that the server still accepts; a failed
    // open or send counts as no answer.
    RawConnection connection(port);
    if (!connection.Open() || !connection.Send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")) return false;
    return connection.ReadStatusLine(wait).starts_with("HTTP/1.1 200");
}

TEST_F(AttackTest, MalformedHttpIsAnswered400BeforeTheClose) {
    // `bytes` go out exactly as written, and `status` is the prefix the answer must begin with.
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    };
    // The oversized header has 40000 characters against 32 * 1024 = 32768, hence 431 and not 400.
    // In the path case the hex escape ends at the "l", which is no hex digit, so exactly one
    // control byte is sent.
    const std::vector<Case> cases = {
        {"not HTTP", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
        {"unknown version", "GET /healthz HTTP/7.1\r\n\r\n", "HTTP/1.1 400"},
        {"header without a colon", "GET /healthz HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400"},
        {"bad chunk size", "POST /v3/games/players HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "HTTP/1.1 400"},
        {"two lengths", "POST /v3/games/players HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         "HTTP/1.1 400"},
        {"control byte in the path", std::string("GET /he\x01lthz HTTP/1.1\r\n\r\n"), "HTTP/1.1 400"},
        {"headers beyond 32 KiB", "GET /healthz HTTP/1.1\r\nX: " + std::string(40000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"broken query escape", "GET /v1/config/remote?a=%zz HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const auto& c : cases) {
        std::string answer = RawExchange(server->Port(), c.bytes);
        EXPECT_TRUE(answer.starts_with(c.status)) << c.name << ": " << answer.substr(0, 200);
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.name;
    }
    // None of the cases may have stopped the server from serving others.
    EXPECT_EQ(Get("/healthz").status, 200);
}

TEST_F(AttackTest, BodiesWithAnythingAfterTheirJsonValueAre400) {
    // The explicit length keeps the zero byte: built from the bare literal, the string would be
    // empty and the body valid JSON. With it the last body is 14 bytes, 13 of JSON and the zero.
    for (const std::string& tail :
         {std::string("\0", 1) + "xyz", std::string(" x"), std::string("{}"), std::string("\0", 1)}) {
        auto answer = Post("/v3/games/players", "{\"name\":null}" + tail);
        EXPECT_EQ(answer.status, 400) << answer.body;
    }
    EXPECT_EQ(Post("/v3/games/players", "{\"name\":null}\r\n ").status, 200);  // white space is fine
}

TEST_F(AttackTest, HealthAndMetricsAnswerGetAndHeadOnly) {
    for (const char* path : {"/healthz", "/readyz", "/metrics"}) {
        for (const char* method : {"DELETE", "TRACE", "POST", "PUT", "OPTIONS"}) {
            std::string answer = RawExchange(
                server->Port(), std::string(method) + " " + path + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
            EXPECT_TRUE(answer.starts_with("HTTP/1.1 405")) << method << " " << path << ": " << answer.substr(0, 80);
        }
        std::string head = RawExchange(server->Port(), std::string("HEAD ") + path + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << path << ": " << head.substr(0, 80);
        EXPECT_TRUE(head.ends_with("\r\n\r\n")) << "HEAD carries no body: " << head;
    }
}

TEST_F(AttackTest, AcceptingResumesAtOnceAfterDescriptorExhaustion) {
    // No connection limit to protect it: the server runs out of descriptors.
    auto options = DefaultOptions();
    // The limit is set far above the 400 connections opened below, so descriptors run out first.
    options.extraArgs = {"--max-connections", "100000", "--threads", "2"};
    StartServer(options);
    // This process holds the client end of every connection, so it needs room for 400 sockets
    // itself.
    RaiseOwnDescriptorLimit();
    // Applied to the running server: 160 descriptors cannot cover 400 connections.
    rlimit small{160, 160};
    ASSERT_EQ(::prlimit(server->Pid(), RLIMIT_NOFILE, &small, nullptr), 0);
    {
        // The block closes all the connections at its end, so the health check that follows
        // measures how fast accepting recovers.
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < 400; ++i) flood.push_back(std::make_unique<RawConnection>(server->Port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the accepts fail meanwhile
    }
    EXPECT_TRUE(HealthAnswers(server->Port(), std::chrono::milliseconds(1000))) << server->Log().substr(0, 2000);
    auto metrics = Get("/metrics");
    // Searches for the counter at exactly 0; the space before the digit and the newline after it
    // keep a value such as 10 from matching.
    EXPECT_EQ(metrics.body.find("gameserver_accept_errors_total 0\n"), std::string::npos) << "no accept failed";
}

TEST_F(AttackTest, BeyondTheConnectionLimitHealthIsAnsweredFromTheReserveAndTheRestGets503) {
    auto options = DefaultOptions();
    options.extraArgs = {"--max-connections", "40", "--threads", "2"};
    StartServer(options);
    RaiseOwnDescriptorLimit();
    std::vector<std::unique_ptr<RawConnection>> held;
    // 120 connections against a limit of 40 put 80 beyond it.
    for (int i = 0; i < 120; ++i) held.push_back(std::make_unique<RawConnection>(server->Port()));
    // Idle connections beyond the limit are closed after 2 s; the 40 within it stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(HealthAnswers(server->Port(), std::chrono::milliseconds(1000)));
    // Sent while the first connections are still held, so an ordinary route meets a full server.
    std::string refused = RawExchange(
        server->Port(), "POST /v3/games/players HTTP/1.1\r\npn: " + game + "\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503")) << refused.substr(0, 200);
    EXPECT_NE(refused.find("Retry-After: "), std::string::npos) << refused;
    // Closing them frees the places; the pause lets the server notice before an ordinary request
    // has to succeed again.
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
}

TEST_F(AttackTest, UnfinishedBodiesStayWithinTheInflightBudget) {
    auto options = DefaultOptions();
    options.extraArgs = {"--max-inflight-body", "16", "--threads", "2"};
    StartServer(options);
    RaiseOwnDescriptorLimit();
    auto ann = Register();
    // Measured after the registration, so that start-up and the first request do not count as
    // growth.
    std::int64_t before = ResidentBytes(server->Pid());
    // Two of these make 512 KiB per connection, less than either declared length, so no body
    // completes. All 300 together offer up to 150 MiB.
    const std::string chunk(256 * 1024, 'x');
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 300; ++i) {
        // Half declare 4 MiB (over the route's limit), half 1 MiB (within it); none finishes.
        std::size_t declared = i % 2 == 0 ? 4u << 20 : 1u << 20;
        auto connection = std::make_unique<RawConnection>(server->Port());
        std::string head = "POST /v4/eventlog/level HTTP/1.1\r\npn: " + game + "\r\nAuthorization: Bearer " +
                           ann.secret + "\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n";
        ::send(connection->Fd(), head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // MSG_DONTWAIT keeps a full socket buffer from blocking the test, and MSG_NOSIGNAL keeps a
        // connection the server has closed from ending it with SIGPIPE.
        for (int k = 0; k < 2; ++k) ::send(connection->Fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        held.push_back(std::move(connection));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::int64_t after = ResidentBytes(server->Pid());
    // 16 MiB of budget plus 64 MiB of allowance: growth must stay below 80 MiB, about half of what
    // was offered.
    EXPECT_LT(after - before, (16 + 64) << 20) << "resident " << before << " -> " << after;
    int tooLarge = 0, busy = 0;
    for (const auto& connection : held) {
        // Connections with no status line within 20 ms count in neither total.
        std::string line = connection->ReadStatusLine(std::chrono::milliseconds(20));
        if (line.starts_with("HTTP/1.1 413")) ++tooLarge;
        if (line.starts_with("HTTP/1.1 503")) ++busy;
    }
    // Half of the 300, the even-numbered ones that declare 4 MiB.
    EXPECT_EQ(tooLarge, 150);
    EXPECT_GE(busy, 100) << "beyond the 16 MB budget new bodies get 503";
    held.clear();
    EXPECT_TRUE(HealthAnswers(server->Port(), std::chrono::milliseconds(1000)));
}

TEST_F(AttackTest, ABatchOfTinyRecordsIsRefusedBeforeItIsParsed) {
    auto ann = Register();
    // Each further record adds 3 bytes, so the body reaches about 349,500 records and still stays
    // under 1 MiB: its size alone is no reason to refuse it.
    std::string body = "{\"events\":[{}";
    while (body.size() < (1u << 20) - 16) body += ",{}";
    body += "]}";
    std::int64_t before = ResidentBytes(server->Pid());
    std::vector<std::thread> senders;
    // Atomic because four threads add to it; it is read after all are joined.
    std::atomic<int> refused{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            if (Post("/v4/eventlog/level", body, ann.secret).status == 413) refused.fetch_add(1);
        });
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(refused.load(), 4);
    EXPECT_LT(ResidentBytes(server->Pid()) - before, 16 << 20);
    // Deep values inside one record count too.
    std::string nested = "{\"events\":[{\"data\":[" + std::string("0,", 0) + "0";
    // About 400 KB in a single record, so neither the size nor the number of records explains the
    // 413.
    for (int i = 0; i < 200000; ++i) nested += ",0";
    nested += "]}]}";
    EXPECT_EQ(Post("/v4/eventlog/level", nested, ann.secret).status, 413);
    // Must come before the accepted batch below, which does store events.
    EXPECT_EQ(CountEvents(), 0);
    // The record limit itself: 5,000 go in, 5,001 do not.
    auto batch = [&](int count) {
        // Both batches have the same shape and differ only in count; `eventAt` is the index, so it
        // differs from record to record.
        std::string text = "{\"events\":[";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::string("{\"userId\":1,\"sessionId\":1,\"appVersion\":\"1\",\"eventAt\":") +
                    std::to_string(i) + ",\"data\":{\"level\":1,\"result\":\"WIN\"}}";
        return text + "]}";
    };
    EXPECT_EQ(Post("/v4/eventlog/level", batch(5001), ann.secret).status, 413);
    EXPECT_EQ(Post("/v4/eventlog/level", batch(5000), ann.secret).status, 200);
}

}  // namespace
}  // namespace ServerTests
