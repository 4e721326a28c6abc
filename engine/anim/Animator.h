#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/WeakRef.h"

namespace Engine {

class GameObject;

/// Plays the states of an AnimatorController on its object and the object's
/// children. The AnimationModule advances it once per frame by the frame's
/// game time (after Update, before LateUpdate). Becoming enabled starts the
/// controller's default state, unless a state was asked for while the
/// animator was hidden or disabled (that one starts instead) or
/// `keepStateOnDisable` is set. A disabled animator holds its pose. A state
/// that does not loop stops writing once its last key is applied, so code
/// may move the object afterwards.
class Animator : public Component {
public:
    static void RegisterType();

    struct StateInfo {
        std::string name;     // empty when no state plays
        float time = 0.0f;    // seconds since the state started (times the speeds), not wrapped
        float length = 0.0f;  // seconds of one run
        bool loop = false;
        /// time / length (1 or more once a run has ended; 0 for a state of no length).
        float NormalizedTime() const { return length > 0.0f ? time / length : 0.0f; }
    };

    std::shared_ptr<AnimatorController> controller;
    /// Multiplies every state's speed; 0 freezes the animator while it stays enabled.
    float speed = 1.0f;
    /// Re-enabling continues the current state instead of starting the default one.
    bool keepStateOnDisable = false;

    /// Starts the named state from its beginning (also the current one). An
    /// unknown name logs and changes nothing.
    void Play(const std::string& stateName);
    bool HasState(std::string_view stateName) const;
    const std::string& GetCurrentStateName() const;
    StateInfo GetCurrentStateInfo() const;
    /// A state runs: enabled and shown, and looping or not yet at its end.
    bool IsPlaying() const;

    /// Moves the current state on by `dt` seconds and applies its clip.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Binding {
        WeakRef<GameObject> target;
        bool warned = false;
    };

    void StartState(const AnimatorController::State& state);
    void Apply(float sampleTime);
    GameObject* Target(std::size_t track);

    AnimatorController::State current;  // a copy: controllers may gain states while it plays
    bool hasState = false;
    float time = 0.0f;
    bool finished = false;
    bool chosenWhileInactive = false;
    const AnimatorController* seenController = nullptr;
    std::vector<Binding> bindings;
};

}  // namespace Engine
