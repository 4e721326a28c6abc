#include <gtest/gtest.h>

#include <cstring>

#include "engine/threading/MainThreadDispatcher.h"
#include "tests/analytics/serverlog/ServerLogWriterChild.h"

// Weak, so that a shared main another test folder of this executable brings
// takes precedence instead of clashing. The test thread is the main thread.
// With --server-log-writer the binary is the crash test's logging process.
__attribute__((weak)) int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--server-log-writer") == 0) return RunServerLogWriter(argc, argv);
    Engine::MainThreadDispatcher::MarkMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
