#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/WeakRef.h"

namespace Engine {
class GameObject;
class Text;
}  // namespace Engine

namespace Platform {

/// What the ad-mediation stand-in draws: a canvas above every other one,
/// kept across scene loads, with the banner strip (the bottom 100 pixels of
/// the frame, "adBanner") and the full-screen ad ("adScreen": an
/// "Advertisement" card with a countdown, and the close control "adClose").
/// It also hands the game clock to the network every frame. It blocks
/// touches only where it draws and pauses nothing.
class AdOverlay : public Engine::Component {
public:
    static constexpr int SORTING_ORDER = 30000;

    /// Creates the overlay in the current World unless it has one (main thread).
    static AdOverlay* Attach();
    static AdOverlay* Current();

    void Awake() override;
    void Update() override;
    /// Shows what the network has on screen now.
    void Refresh();

private:
    Engine::GameObject* banner = nullptr;
    Engine::GameObject* screen = nullptr;
    Engine::Text* kindText = nullptr;
    Engine::Text* countdownText = nullptr;
    Engine::Text* hintText = nullptr;
    int shownSeconds = -1;
    int shownType = -1;
};

}  // namespace Platform
