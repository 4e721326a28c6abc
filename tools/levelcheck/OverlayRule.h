#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Rect.h"

namespace Engine {
class GameObject;
}

/// Tutorial overlays must leave what the player touches uncovered.
///
/// For the main-line levels that show an overlay (1, 2, 4, 5, 6, 9, 10, 13), every
/// bubble rectangle of that overlay in the gameplay scene (the overlay and
/// its descendants, except the hand, which may cross things and lets touches
/// through) is compared in screen pixels with the screen bounds of the
/// level's points, erasable pieces, drag item and target, and the glass of
/// the level's mode at rest. The scene is read from its JSON, once.
class OverlayRule {
public:
    /// The overlay a main-line level shows ("tutorial_lv3" for levels/Level4), if any.
    static std::optional<std::string> OverlayFor(std::string_view resourcePath);

    /// Adds a problem for every overlap on the copy `levelRoot` of `resourcePath`.
    void Check(std::string_view resourcePath, const Engine::GameObject& levelRoot, std::vector<std::string>& problems);

private:
    struct Bubble {
        std::string name;
        Engine::Rect screen;
    };
    struct Thing {
        std::string name;
        Engine::Rect screen;
    };
    bool LoadScene(std::vector<std::string>& problems);
    std::vector<Bubble> BubblesOf(const std::string& overlay) const;
    std::vector<Thing> ThingsOf(const Engine::GameObject& levelRoot) const;
    Engine::Rect WorldToScreen(float cx, float cy, float halfW, float halfH) const;
    std::optional<Engine::Rect> SceneSpriteScreen(const std::string& objectName) const;

    bool loaded = false;
    bool loadFailed = false;
    nlohmann::json scene;
    float cameraX = 0.0f, cameraY = 0.0f, pixelsPerUnit = 100.0f;
};
