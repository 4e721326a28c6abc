/*
 * Drains SDL's event queue in one call, turning pointer, key and text events into InputState
 * entries in queue order, window events into listener calls, and app lifecycle events into session
 * ends. Listener calls and session ends happen at once, during the pump. The tracked finger
 * persists between calls, since a touch usually spans several pumps.
 */
#include "engine/input/EventPump.h"

#include <SDL.h>

#include "engine/app/AppLifecycle.h"
#include "engine/camera/Screen.h"
#include "engine/core/InputState.h"

namespace Engine {

bool EventPump::Pump(InputState& input) {
    // Returning true keeps a headless run from looking like a closed window.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    bool open = true;
    SDL_Event e;
    // A quit does not stop the loop, so events queued behind it are still handled.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            // A phone may stop or end the app after these without another frame.
            case SDL_APP_WILLENTERBACKGROUND: AppLifecycle::EndSession(AppLifecycle::SessionEnd::Background); break;
            case SDL_APP_TERMINATING: AppLifecycle::EndSession(AppLifecycle::SessionEnd::Terminating); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: open = false; break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED: Tell(WindowChange::Hidden); break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: Tell(WindowChange::Shown); break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL sends SIZE_CHANGED before RESIZED when the user resizes a window, so one
                    // resize can reach the listener more than once.
                    case SDL_WINDOWEVENT_RESIZED: Tell(WindowChange::Invalidated); break;
                    default: break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: Tell(WindowChange::Invalidated); break;
            // Mouse positions arrive already in the logical frame (the renderer
            // converts them); mouse events made from touches are skipped so a
            // touch counts once.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                input.Queue(
                    {e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp,
                     {static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                     {}});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input.Queue({InputEvent::Kind::PointerMove,
                             {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                             {}});
                break;
            // Finger coordinates are 0..1 across the logical frame; only the
            // first finger down is the pointer.
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The mirror of the SDL_TOUCH_MOUSEID tests above: drops touches that SDL makes
                // from the mouse.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // With the 720x1280 frame, a touch at (0.5, 0.25) becomes (360, 320).
                const Vector2 p{e.tfinger.x * Screen::WIDTH, e.tfinger.y * Screen::HEIGHT};
                if (e.type == SDL_FINGERDOWN) {
                    // A second finger stays ignored even after the first lifts, until it is put
                    // down again: for A down, B down, A up, B move, the queue gets just A's down
                    // and up.
                    if (fingerDown) break;
                    fingerDown = true;
                    finger = e.tfinger.fingerId;
                    input.Queue({InputEvent::Kind::PointerDown, p, {}});
                } else if (fingerDown && e.tfinger.fingerId == finger) {
                    if (e.type == SDL_FINGERUP) fingerDown = false;
                    input.Queue(
                        {e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp : InputEvent::Kind::PointerMove, p, {}});
                }
                break;
            }
            // Key repeats are not filtered, so a held key queues again. Letters are named by their
            // capitals ("A"), while the text event below carries what was typed ("a").
            case SDL_KEYDOWN: input.Queue({InputEvent::Kind::Key, {}, SDL_GetKeyName(e.key.keysym.sym)}); break;
            case SDL_TEXTINPUT: input.Queue({InputEvent::Kind::Text, {}, e.text.text}); break;
            default: break;
        }
    }
    return open;
}

}  // namespace Engine
