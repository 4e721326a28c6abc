/*
 * Forwards static calls to the input state of the current World: the getters read its pointer, key
 * and text state, and the Inject calls put events on its queue. Nothing is kept here, so two calls
 * made under different Worlds read different input. A button other than 0 reads as not pressed,
 * without asking the World.
 */
#include "engine/input/Input.h"

#include "engine/core/World.h"

namespace Engine {

bool Input::GetMouseButtonDown(int button) { return button == 0 && World::Current().Input().PointerDown(); }
bool Input::GetMouseButton(int button) { return button == 0 && World::Current().Input().PointerHeld(); }
bool Input::GetMouseButtonUp(int button) { return button == 0 && World::Current().Input().PointerUp(); }
Vector3 Input::MousePosition() { return Vector3(World::Current().Input().PointerPosition()); }
bool Input::GetKeyDown(const std::string& name) { return World::Current().Input().KeyDown(name); }
std::string Input::InputString() { return World::Current().Input().TypedText(); }

void Input::InjectPointerDown(Vector2 screen) {
    World::Current().Input().Queue({InputEvent::Kind::PointerDown, screen, {}});
}
void Input::InjectPointerMove(Vector2 screen) {
    World::Current().Input().Queue({InputEvent::Kind::PointerMove, screen, {}});
}
void Input::InjectPointerUp() {
    auto& in = World::Current().Input();
    // The caller gives no position, so the event carries the one the state reports at the time of
    // this call.
    in.Queue({InputEvent::Kind::PointerUp, in.PointerPosition(), {}});
}
void Input::InjectKey(const std::string& name) { World::Current().Input().Queue({InputEvent::Kind::Key, {}, name}); }
void Input::InjectText(const std::string& text) { World::Current().Input().Queue({InputEvent::Kind::Text, {}, text}); }

}  // namespace Engine
