#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/Chapter.h"
#include "tools/levelcheck/CheckReport.h"
#include "tools/levelcheck/MarkRule.h"
#include "tools/levelcheck/OverlayRule.h"
#include "tools/levelcheck/VarietyRule.h"

namespace Engine {
class GameObject;
class Texture2D;
}  // namespace Engine
class LevelManager;
class ObjectEraser;

/// Checks level templates for what the game needs to load and win them.
///
/// Each template is read and compiled like Resources::Load does, then one
/// copy is made in the current World (which the caller owns; headless, no
/// modules needed) so that references, enum values and world positions are
/// exactly those of play. Making the copy runs Awake and OnEnable only: no
/// frame is stepped, so no Start runs (LevelManager's set-up would report to
/// a gameplay controller that is not there). The copy is discarded at once.
class LevelChecker {
public:
    /// Collider bounds of an erasable piece may differ from its picture by this much (world units).
    static constexpr float BOUNDS_TOLERANCE = 0.01f;
    /// What the player sees of the level: the gameplay camera (orthographic
    /// size 6.4, at the origin) over the 720x1280 frame, in world units.
    static constexpr float VIEW_HALF_WIDTH = 3.6f;
    static constexpr float VIEW_HALF_HEIGHT = 6.4f;
    /// An object a finger must reach has a scale within these bounds (each axis, absolute)...
    static constexpr float MIN_SCALE = 0.01f;
    static constexpr float MAX_SCALE = 100.0f;
    /// ...and a collider from two pixels to twice the screen's height across (world units).
    static constexpr float MIN_COLLIDER_SIZE = 0.02f;
    static constexpr float MAX_COLLIDER_SIZE = 4.0f * VIEW_HALF_HEIGHT;

    /// Engine, services and game component types, so every template type resolves.
    static void RegisterTypes();
    /// "folder/LevelN" for levels 1..count of one chapter.
    static std::vector<std::string> LevelPaths(Chapter chapter);
    /// Every template the game can ask for: the main line, then the four themed chapters.
    static std::vector<std::string> AllLevelPaths();
    /// A chapter by value name ("Human"), level folder ("levelschapterhuman")
    /// or display name ("HUMAN"), any letter case.
    static std::optional<Chapter> FindChapter(std::string_view name);

    /// Checks the template at a resource path ("levels/Level12").
    CheckReport Check(const std::string& resourcePath);
    /// The look of every template checked so far that loaded, in the order checked (for VarietyRule).
    const std::vector<LevelLook>& Looks() const { return looks; }

private:
    void CheckInstance(const Engine::GameObject& root, std::vector<std::string>& problems);
    void CheckErasePieces(const Engine::GameObject& root, std::vector<std::string>& problems);
    void CheckPiece(const ObjectEraser& piece, std::vector<std::string>& problems);
    void CheckSpriteAssets(const Engine::GameObject& root, std::vector<std::string>& problems);

    /// Where a sprite path lies on disk (Sprite::FindFile, cached per run); empty when missing.
    std::filesystem::path ResolveSprite(const std::string& spritePath);
    /// Decoded once per file; nullptr when unreadable.
    std::shared_ptr<Engine::Texture2D> LoadTexture(const std::filesystem::path& file);
    void ForgetFilesIfFoldersChanged();

    std::filesystem::path cachedContentDir;
    std::filesystem::path cachedCookedDir;
    std::unordered_map<std::string, std::filesystem::path> spriteFiles;
    std::unordered_map<std::string, std::shared_ptr<Engine::Texture2D>> textures;
    /// Sprite paths already reported missing in the template being checked.
    std::set<std::string> reportedSprites;
    /// Tutorial overlays clear of what the player touches (levels that show one).
    OverlayRule overlayRule;
    /// The win tick on or beside what was found, above the glasses.
    MarkRule markRule;
    std::vector<LevelLook> looks;
};
