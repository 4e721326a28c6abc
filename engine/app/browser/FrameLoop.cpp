// The browser's frame loop: the page's animation frames drive the game.
#include "engine/app/FrameLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/stack.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/FixedStepClock.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

constexpr double DEFAULT_STEP = 1.0 / 60.0;

struct BrowserLoop {
    FrameLoop::Settings settings;
    FixedStepClock clock;
    bool hidden = false;
    bool ended = false;
    // The stack pointer inside Run: every later frame must start below it,
    // or the frames of Run's callers (which `settings` refers to) were freed.
    std::uintptr_t runStack = 0;
    bool stackChecked = false;
};

BrowserLoop* pageLoop = nullptr;  // the one loop of the page, for the page-hide listener

// A page can be left (or frozen in the back-forward cache) without a
// visibility change first: "pagehide" ends the session the same way.
// clang-format off
EM_JS(void, JsListenForPageHide, (), {
    window.addEventListener("pagehide", function() { _GameFramePageHidden(); });
});
// clang-format on

EM_BOOL OnAnimationFrame(double timeMs, void* data) {
    auto& loop = *static_cast<BrowserLoop*>(data);
    if (loop.ended) return EM_FALSE;
    if (!loop.stackChecked) {
        loop.stackChecked = true;
        if (emscripten_stack_get_current() > loop.runStack) {
            Debug::LogError(
                "frame loop: the stack of its caller was released on the way to the page's event loop; "
                "call FrameLoop::Run with no cleanup pending in the frames above the game's");
            loop.ended = true;
            return EM_FALSE;
        }
    }
    // Hidden pages get no animation frames in the first place; a late one
    // (the frame the page was hidden in) runs nothing.
    if (loop.hidden) return EM_TRUE;
    const int steps = loop.clock.Advance(timeMs / 1000.0);
    for (int i = 0; i < steps; ++i) {
        if (loop.settings.frame()) continue;
        loop.ended = true;
        const int code = loop.settings.finish ? loop.settings.finish() : 0;
        Debug::Log("frame loop ended with code " + std::to_string(code));
        return EM_FALSE;
    }
    return EM_TRUE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
    auto& loop = *static_cast<BrowserLoop*>(data);
    if (loop.ended || static_cast<bool>(event->hidden) == loop.hidden) return EM_FALSE;
    loop.hidden = event->hidden;
    // The time spent hidden is not game time: the next frame starts afresh.
    if (!loop.hidden) loop.clock.Reset();
    if (loop.settings.onHidden) loop.settings.onHidden(loop.hidden);
    return EM_FALSE;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void GameFramePageHidden() {
    BrowserLoop* loop = pageLoop;
    if (!loop || loop->ended || loop->hidden) return;
    loop->hidden = true;
    if (loop->settings.onHidden) loop->settings.onHidden(true);
}

int FrameLoop::Run(Settings settings) {
    // Lives as long as the page: the loop outlasts this call's caller.
    auto* loop = new BrowserLoop{std::move(settings), FixedStepClock(DEFAULT_STEP)};
    if (loop->settings.step > 0) loop->clock = FixedStepClock(loop->settings.step);
    loop->runStack = emscripten_stack_get_current();
    emscripten_set_visibilitychange_callback(loop, EM_FALSE, &OnVisibilityChange);
    pageLoop = loop;
    JsListenForPageHide();
    emscripten_request_animation_frame_loop(&OnAnimationFrame, loop);
    // Back to the page's event loop without unwinding the caller's stack:
    // the objects `frame` refers to live on in it.
    emscripten_exit_with_live_runtime();
}

float FrameLoop::DefaultTimeStep(bool) { return static_cast<float>(DEFAULT_STEP); }

}  // namespace Engine
