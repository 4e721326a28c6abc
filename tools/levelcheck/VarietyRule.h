#pragma once
#include <string>
#include <vector>

namespace Engine {
class GameObject;
}
class LevelManager;

/// What a level looks like at a glance: its design and its backdrop.
struct LevelLook {
    std::string folder;  // chapter folder ("levels")
    int level = 0;
    /// Mode and the pictures that make the puzzle ("Drag art/levels/max/bone.png art/levels/max/dog.png").
    std::string design;
    /// The backdrop's picture (the sprite at sorting order 1); empty when there is none.
    std::string backdrop;
};

/// Variety over a chapter: no design comes back within DESIGN_GAP levels of
/// its chapter; the main line changes its backdrop at least every
/// BACKDROP_RUN levels; no two chapters share a backdrop.
class VarietyRule {
public:
    static constexpr int DESIGN_GAP = 15;
    static constexpr int BACKDROP_RUN = 25;
    static constexpr const char* MAIN_FOLDER = "levels";

    /// The look of a level copy from `resourcePath` ("folder/LevelN").
    static LevelLook LookOf(const std::string& resourcePath, const LevelManager& level, const Engine::GameObject& root);
    /// One line per fault ("levels/Level16: ..."), over levels given in chapter order.
    static std::vector<std::string> Check(const std::vector<LevelLook>& levels);
};
