#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

/// The hand of a tutorial overlay, moving its fingertip along the gesture
/// the overlay teaches on the level in play: "draw" through the points in
/// order and back to the first, "rub" to and fro over the first cover to
/// erase, "sweep" from the resting glass across the picture, "xray" the
/// same with the X-ray glass, "drag" from the item to its target. It pauses
/// pressed at the start and lifted at the end of every round, and stands
/// still while the player's finger is down. It takes no
/// touches (its image is not a raycast target), so it may cross what the
/// player touches. With no gesture or nothing to follow it stays where it
/// was placed.
class TutorialHand : public Engine::Component {
public:
    static void RegisterType();

    static constexpr float PRESSED_SCALE = 0.88f;

    std::string gesture;
    /// Fingertip speed along the path, world units per second.
    float speed = 3.2f;
    /// Seconds held at each end of the path.
    float pause = 0.45f;

    void OnEnable() override;
    void Update() override;
    /// The fingertip's path in world units (built from the level on first use).
    const std::vector<Engine::Vector3>& Path() const { return path; }

private:
    bool BuildPath();
    void PlaceAt(Engine::Vector3 world);

    std::vector<Engine::Vector3> path;
    float elapsed = 0.0f;
    bool built = false;
};
