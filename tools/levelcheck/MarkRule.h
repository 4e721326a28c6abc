#pragma once
#include <string>
#include <vector>

namespace Engine {
class GameObject;
}
class LevelManager;

/// The win tick marks what was found. `iconSuccess` must carry a tick
/// picture, drawn above every glass of the gameplay scene (the X-ray glass
/// rests on the found item after the win), and at the win it must lie on or
/// beside the thing found:
/// - Delete: an accepted piece (the prize under it);
/// - Search: the slot where the last item lands (found items fly to their slots);
/// - Xray: the X-ray item (the tick goes to `posSuccessXray`);
/// - Drag: the target or the delivered item (the tick goes to `posSuccessDrag`).
/// A found thing off screen is the other checks' fault and is not measured here.
class MarkRule {
public:
    /// Farthest a tick's centre may be from the centre of what it marks (world units).
    static constexpr float REACH = 1.4f;
    /// The glasses' sorting order when the content has no gameplay scene to read it from.
    static constexpr int DEFAULT_GLASS_ORDER = 50;

    void Check(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems);

private:
    /// The highest sorting order of the glasses' pictures, read from the gameplay scene once.
    int GlassOrder(std::vector<std::string>& problems);

    bool loaded = false;
    bool loadFailed = false;
    int glassOrder = DEFAULT_GLASS_ORDER;
};
