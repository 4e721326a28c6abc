/*
 * Logs ad records in an endless loop and acknowledges on stdout those whose write future came back
 * true. Ids and futures queue up in logging order and are taken from the front, so acks keep that
 * order and one unfinished write holds back the ones behind it. Once ready is printed, the loop
 * has no exit of its own.
 */
#include "tests/analytics/serverlog/ServerLogWriterChild.h"

#include <unistd.h>
#include <chrono>
#include <deque>
#include <future>
#include <string>
#include <utility>

#include "analytics/ServerAnalytics.h"
#include "engine/app/Application.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"

int RunServerLogWriter(int argc, char** argv) {
    if (argc < 4) return 2;
    Engine::MainThreadDispatcher::MarkMainThread();
    Engine::Debug::SetLevel(Engine::LogLevel::Error);
    Engine::Application::SetPersistentDataPath(argv[2]);
    const std::string prefix = argv[3];
    std::deque<std::pair<std::string, std::shared_future<bool>>> pending;
    // With `wait` set, at i = 15, 31, 47 and so on, this blocks until the queue is empty;
    // otherwise it returns at the first unfinished future.
    auto acknowledge = [&](bool wait) {
        while (!pending.empty()) {
            auto& [id, written] = pending.front();
            if (!wait && written.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
            // A record whose write reports false leaves the queue without an ack.
            if (written.get()) {
                const std::string line = "ack " + id + "\n";
                // Written straight to the descriptor: an ack in a stdio buffer would be lost when
                // the process is killed.
                if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
            }
            pending.pop_front();
        }
    };
    // Load the channel first, then tell the test that logging starts now.
    Analytics::ServerAnalytics::InitAnalyticsAds();
    static constexpr char READY[] = "ready\n";
    if (::write(STDOUT_FILENO, READY, sizeof READY - 1) < 0) return 1;
    for (long i = 0;; ++i) {
        const std::string id = prefix + "-" + std::to_string(i);
        pending.emplace_back(
            id, Analytics::ServerAnalytics::LogAnalyticsAds(id, "appodeal", "standin", Analytics::AdType::inter,
                                                            Analytics::AdRequestType::show, 0.001, "USD"));
        // Mostly run ahead of the disk (coalesced writes), sometimes wait; paced
        // so that sixty runs stay well below the channel's cap.
        acknowledge(i % 16 == 15);
        ::usleep(200);
    }
}
