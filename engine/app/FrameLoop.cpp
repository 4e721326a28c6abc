/*
 * Runs the desktop loop on the calling thread: wait while hidden, run a frame, sleep off the rest
 * of its time, and call finish once at the end.
 */
#include "engine/app/FrameLoop.h"

#include <chrono>
#include <thread>

namespace Engine {

int FrameLoop::Run(Settings settings) {
    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    for (;;) {
        if (settings.hidden && settings.hidden()) {
            // Hidden or minimised: no frames, no sounds; the loop sleeps on the event queue.
            if (settings.onHidden) settings.onHidden(true);
            // Stays true without a waitWhileHidden callback, in which case this loop polls
            // hidden() without sleeping.
            bool open = true;
            while (open && settings.hidden()) open = !settings.waitWhileHidden || settings.waitWhileHidden();
            if (settings.onHidden) settings.onHidden(false);
            if (!open) break;
        }
        const auto frameStart = Clock::now();
        if (!settings.frame()) break;
        if (settings.pace) {
            const auto spent = Clock::now() - frameStart;
            // A 10 ms frame sleeps about 6.7 ms; a frame over 16.667 ms sleeps not at all, and the
            // next one is not shortened to catch up.
            if (spent < FRAME) std::this_thread::sleep_for(FRAME - spent);
        }
    }
    return settings.finish ? settings.finish() : 0;
}

float FrameLoop::DefaultTimeStep(bool headless) { return headless ? 1.0f / 60.0f : 0.0f; }

}  // namespace Engine
