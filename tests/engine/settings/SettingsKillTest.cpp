// A process killed at a random moment (SIGKILL: no destructors, no flush)
// keeps every stored-setting write it acknowledged. The writer is a child
// process that reports each write after Set returns; the parent kills it
// mid-stream, reopens the store and checks every reported write.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

constexpr int ROUNDS = 12;

[[noreturn]] void Writer(const fs::path& file, int first, int out) {
    Engine::SettingsStore store(file);
    for (int i = first;; ++i) {
        // A few keys rewritten over and over, plus a new key each time.
        store.Set("slot" + std::to_string(i % 7), i);
        store.Set("key" + std::to_string(i), std::string(static_cast<std::size_t>(i % 300), 'x'));
        if (write(out, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(1);
    }
}

TEST(SettingsKillTest, EveryWriteAcknowledgedBeforeAKillIsThere) {
    const fs::path dir = fs::temp_directory_path() / ("settings-kill-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "settings.sqlite";
    std::mt19937 random(20261224);
    int next = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Writer(file, next, fds[1]);
        }
        close(fds[1]);
        // The first acknowledgement (the store is open and writing), then a random moment.
        int last = -1, value = 0;
        if (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
        usleep(random() % 30000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Everything in the pipe was acknowledged before the kill.
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
        close(fds[0]);

        Engine::SettingsStore store(file);
        ASSERT_TRUE(store.IsPersistent()) << "round " << round;
        for (int i = next; i <= last; ++i) {
            const auto text = store.Get("key" + std::to_string(i));
            ASSERT_TRUE(text.has_value()) << "round " << round << ": acknowledged write " << i << " is gone";
            EXPECT_EQ(std::get<std::string>(*text).size(), static_cast<std::size_t>(i % 300));
        }
        for (int slot = 0; slot < 7 && last >= next; ++slot) {
            // The newest acknowledged value of each slot, or a later one written before the kill.
            int newest = -1;
            for (int i = last; i >= 0 && newest < 0; --i)
                if (i % 7 == slot) newest = i;
            if (newest < 0) continue;
            const auto v = store.Get("slot" + std::to_string(slot));
            ASSERT_TRUE(v.has_value());
            EXPECT_GE(std::get<int>(*v), newest) << "round " << round << ", slot " << slot;
        }
        if (last >= next) next = last + 1;
    }
    EXPECT_GE(next, ROUNDS) << "the writer hardly wrote: the test proved little";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
