#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/WeakRef.h"
#include "engine/render/SpriteMaskInteraction.h"
#include "levels/core/GameMode.h"
#include "levels/core/ModeState.h"
#include "levels/core/TypeEmoji.h"

namespace Engine {
class GameObject;
class Transform;
class Animator;
class SpriteRenderer;
}  // namespace Engine
class ItemSearch;

/// The component on the root of every level template. Before the level's
/// first frame it prepares the level for its mode and reports itself to the
/// gameplay controller; afterwards the tools ask it, through checkWin,
/// whether the level is solved, and it presents the success.
///
/// What differs between the modes (set-up, win rule, hint) is the mode's row
/// in the mode table (levels/core/ModeRules.h), and what a mode keeps of a
/// level is the mode's part (levels/core/ModeState.h), both defined in the
/// mode's folder; the game around the level is reached through LevelHost.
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

    /// The part of this level that mode part S keeps (made on first use).
    template <class S>
    S& State() {
        const std::size_t slot = StateSlot<S>();
        if (modeStates.size() <= slot) modeStates.resize(slot + 1);
        std::unique_ptr<ModeState>& state = modeStates[slot];
        if (!state) state = std::make_unique<S>();
        return static_cast<S&>(*state);
    }
    /// Made on first use as well: a level is never itself const.
    template <class S>
    const S& State() const {
        return const_cast<LevelManager*>(this)->State<S>();
    }
    /// The slot of part S; a mode's registration asks for it first.
    template <class S>
    static std::size_t StateSlot() {
        static const std::size_t slot = ModeState::NextSlot();
        return slot;
    }

    // Search and X-ray: the detector's report of a found item.
    /// A found search item grows to ITEM_SCALE, then flies into its slot (seconds each).
    static constexpr float ITEM_SCALE = 1.3f;
    static constexpr float ITEM_SCALE_SECONDS = 0.2f;
    static constexpr float ITEM_FLY_SECONDS = 0.5f;
    void SuccessItem(ItemSearch* item);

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
    std::vector<std::unique_ptr<ModeState>> modeStates;

    Engine::Routine StartCharacterCopy(Engine::WeakRef<Engine::GameObject> copy,
                                       Engine::WeakRef<Engine::GameObject> authored);
    // The level character: preparation after the report, win animation.
    void PrepareCharacter();
    void PlayCharacterWin();
};
