#pragma once
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/WeakRef.h"
#include "engine/render/SpriteMaskInteraction.h"
#include "levels/core/GameMode.h"
#include "levels/core/TypeEmoji.h"

namespace Engine {
class GameObject;
class Transform;
class Animator;
class SpriteRenderer;
}  // namespace Engine
class ItemSearch;
class Point;

/// The component on the root of every level template. Before the level's
/// first frame it prepares the level for its mode and reports itself to the
/// gameplay controller; afterwards the tools ask it, through checkWin,
/// whether the level is solved, and it presents the success.
///
/// What differs between the modes (set-up, win rule, hint) is the mode's row
/// in the mode table (levels/core/ModeRules.h), defined in the mode's folder;
/// the game around the level is reached through LevelHost.
class LevelManager : public Engine::Component {
public:
    static void RegisterType();

    static constexpr int VIBRATE_MILLISECONDS = 25;
    /// Seconds between the win and the Next button.
    static constexpr float NEXT_DELAY = 1.0f;

    // Template fields, set by the level's author.
    GameMode mode = GameMode::Draw;
    TypeEmoji typeEmoji = TypeEmoji::Tym;
    Engine::Transform* iconSuccess = nullptr;
    Engine::Transform* posEmoji = nullptr;
    std::string textQuest;
    Engine::GameObject* first = nullptr;
    Engine::GameObject* success = nullptr;
    std::vector<Engine::GameObject*> listObjectRemove;
    std::vector<Engine::GameObject*> listObjectRemove_Xray;
    Engine::Transform* posSuccessXray = nullptr;
    Engine::Transform* posSuccessDrag = nullptr;
    Engine::GameObject* itemDrag = nullptr;

    void Start() override;
    void OnDestroy() override;

    /// Runs the win check of the level's mode. `dis` matters only for Draw
    /// (distance between the first and last point of the stroke); others pass 0.
    void checkWin(float dis);
    /// The success sequence; only the first report of a level counts.
    void ShowSuccess();

    // Hints bought in the gameplay scene, each defined in its mode's folder.
    void ShowHintDraw();
    void ShowHintDelete();
    void ShowHintSearch();
    void ShowHintXray();

    // Search and X-ray: the hidden items, their row of slots, and the
    // detector's report of a found item.
    std::vector<Engine::GameObject*> listObjectItem;
    Engine::Transform* Destination = nullptr;
    /// A found search item grows to ITEM_SCALE, then flies into its slot (seconds each).
    static constexpr float ITEM_SCALE = 1.3f;
    static constexpr float ITEM_SCALE_SECONDS = 0.2f;
    static constexpr float ITEM_FLY_SECONDS = 0.5f;
    void SuccessItem(ItemSearch* item);

    // Draw: the markers (children of `hint`) give the point positions; the
    // points are made under `hintInstan`. A winning stroke's ends lie at most
    // `distance` apart, whatever the template holds.
    static constexpr float DRAW_DISTANCE = 6.0f;
    Engine::Transform* hint = nullptr;
    Engine::Transform* hintInstan = nullptr;
    std::vector<Point*> listPoint;
    float distance = DRAW_DISTANCE;

    // Character and hints. `anim` is the authored character (animator plus
    // animator-driven skeleton); at set-up it is replaced by `spineNew`, a copy
    // that plays its own animations. Empty without `anim`.
    static constexpr float CHARACTER_SWAP_DELAY = 0.01f;
    static constexpr float CHARACTER_IDLE_DELAY = 0.001f;
    static constexpr float HINT_BLINK_SECONDS = 0.5f;
    static constexpr float HINT_POINT_STEP = 0.25f;
    static constexpr int HINT_ORDER_LOW = 3;
    static constexpr int HINT_ORDER_HIGH = 7;
    static constexpr int WIN_ONCE_LEVEL = 12;
    Engine::Animator* anim = nullptr;
    Engine::GameObject* spineNew = nullptr;
    std::shared_ptr<Engine::SkeletonData> spineDataNew;
    Engine::SpriteMaskInteraction spineMaskNew = Engine::SpriteMaskInteraction::None;

private:
    Engine::Routine StartCharacterCopy(Engine::WeakRef<Engine::GameObject> copy,
                                       Engine::WeakRef<Engine::GameObject> authored);
    // The level character: preparation after the report, win animation.
    void PrepareCharacter();
    void PlayCharacterWin();
};
