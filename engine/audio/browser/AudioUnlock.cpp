// A page's AudioContext starts suspended; only a user gesture may resume it.
// SDL's own hook listens for touchstart, which browsers do not count as a
// gesture (a touch counts when it ends), and gives up after one try: this
// one resumes at every pointer, touch end, click or key press until the
// context runs.
#include "engine/audio/AudioUnlock.h"

#include <emscripten.h>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

bool unlocked = false;

// clang-format off
EM_JS(void, JsInstallAudioUnlock, (), {
    if (typeof document == "undefined") return;  // no page (node): nothing to unlock
    var events = ["pointerdown", "pointerup", "touchend", "mousedown", "mouseup", "click", "keydown"];
    var finished = false;
    var done = function() {
        if (finished) return;
        finished = true;
        events.forEach(function(name) { document.removeEventListener(name, unlock, true); });
        _GameAudioUnlocked();
    };
    var unlock = function() {
        var sdl = Module["SDL2"];
        var context = sdl && sdl.audioContext;
        if (!context) return;
        if (context.state === "running") { done(); return; }
        var resumed = context.resume();
        if (resumed && resumed.then) {
            resumed.then(function() { if (context.state === "running") done(); }, function() {});
        }
    };
    events.forEach(function(name) { document.addEventListener(name, unlock, true); });
    // Pages the player already interacted with may start at once.
    setTimeout(function() {
        var sdl = Module["SDL2"];
        if (sdl && sdl.audioContext && sdl.audioContext.state === "running") done();
    }, 0);
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void GameAudioUnlocked() {
    if (unlocked) return;
    unlocked = true;
    Debug::Log("audio: unlocked by the player's first gesture");
}

void AudioUnlock::WhenDeviceOpened() { JsInstallAudioUnlock(); }

bool AudioUnlock::IsUnlocked() { return unlocked; }

}  // namespace Engine
