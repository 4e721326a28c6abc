#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/AnimationClip.h"

namespace Engine {

/// The states an Animator can play: each a name, a clip (optional: a state
/// that only drives a skeleton needs none), whether it loops and its speed;
/// and the state played whenever the animator is enabled. Loaded from
/// content/resources/<path>.json (format: docs/animation.md).
class AnimatorController {
public:
    struct State {
        std::string name;
        std::shared_ptr<AnimationClip> clip;
        bool loop = false;
        float speed = 1.0f;
        /// Seconds; negative: the clip's length (0 without a clip).
        float length = -1.0f;
        float Length() const { return length >= 0.0f ? length : (clip ? clip->Length() : 0.0f); }
    };

    std::string name;
    std::string defaultState;  // empty: the first state
    /// False ("defaultState": null): enabling the animator starts nothing.
    bool playOnEnable = true;

    /// The controller at a resource path; logs and gives one without states when missing.
    static std::shared_ptr<AnimatorController> LoadAsset(const std::string& path);
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& document, const std::string& source);

    /// Adds or replaces a state by name.
    State& AddState(State state);
    const State* FindState(std::string_view stateName) const;
    /// The state to start on enable, or nullptr (no states, or playOnEnable off).
    const State* DefaultState() const;
    const std::vector<State>& States() const { return states; }

private:
    std::vector<State> states;
};

}  // namespace Engine
