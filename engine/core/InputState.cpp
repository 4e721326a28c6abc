/*
 * Drains the event queue once per frame into flags, keys and typed text, which the getters then
 * report unchanged until the next drain. Whether the pointer is held and where it is carry over
 * between frames, while presses, releases, keys and text start empty each time.
 */
#include "engine/core/InputState.h"

#include <algorithm>

namespace Engine {

void InputState::BeginFrame() {
    downThisFrame = false;
    upThisFrame = false;
    keys.clear();
    typed.clear();
    bool transitioned = false;
    // Events leave strictly in order: with press, release and key queued, this frame takes the
    // press and stops at the release, so the key behind it waits too.
    while (!queue.empty()) {
        InputEvent& e = queue.front();
        const bool isTransition = e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerUp;
        // A second press or release waits for the next frame; so does any
        // move after a transition, so its position belongs to that frame.
        if (transitioned && (isTransition || e.kind == InputEvent::Kind::PointerMove)) break;
        switch (e.kind) {
            case InputEvent::Kind::PointerDown:
                position = e.position;
                // A repeated press while held moves the pointer but reports no new press.
                if (!held) {
                    held = true;
                    downThisFrame = true;
                    transitioned = true;
                }
                break;
            case InputEvent::Kind::PointerMove: position = e.position; break;
            case InputEvent::Kind::PointerUp:
                if (held) {
                    held = false;
                    upThisFrame = true;
                    transitioned = true;
                }
                break;
            case InputEvent::Kind::Key: keys.push_back(e.text); break;
            case InputEvent::Kind::Text: typed += e.text; break;
        }
        queue.pop_front();
    }
}

bool InputState::KeyDown(const std::string& name) const {
    return std::find(keys.begin(), keys.end(), name) != keys.end();
}

void InputState::Reset() {
    queue.clear();
    // The hold ends without a release being reported, and the pointer position is kept.
    downThisFrame = upThisFrame = held = false;
    keys.clear();
    typed.clear();
}

}  // namespace Engine
