// The test thread is the main thread: it drains the main-thread dispatcher.
#include <gtest/gtest.h>

#include "engine/threading/MainThreadDispatcher.h"

int main(int argc, char** argv) {
    Engine::MainThreadDispatcher::MarkMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
