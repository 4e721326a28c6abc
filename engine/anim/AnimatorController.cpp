/*
 * Builds a controller from JSON and answers state lookups for it. FromJson reads the states one by
 * one, adding each through AddState, and only then resolves the default state by name. Problems
 * are logged and the affected entry or field is skipped, so the result is never null, though it
 * may hold no states. Lookups scan the list in order, and that order matters because the first
 * state is the fallback default.
 */
#include "engine/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include "engine/anim/AssetCache.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace Engine {

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const std::string& path) {
    return AssetCache<AnimatorController>::LoadJson(path, "animator controller");
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& document,
                                                                 const std::string& source) {
    auto controller = std::make_shared<AnimatorController>();
    controller->name = source;
    const std::string where = "animator controller \"" + source + "\": ";
    if (!document.is_object()) {
        Debug::LogError(where + "not a JSON object");
        return controller;
    }
    const auto statesIt = document.find("states");
    if (statesIt == document.end() || !statesIt->is_array()) {
        Debug::LogError(where + "no \"states\" array");
        return controller;
    }
    for (std::size_t i = 0; i < statesIt->size(); ++i) {
        const auto& s = (*statesIt)[i];
        // A non-object entry has no keys to search, so end() stands in and the is_object test
        // below stops before the iterator is read.
        const auto nameIt = s.is_object() ? s.find("name") : s.end();
        if (!s.is_object() || nameIt == s.end() || !nameIt->is_string() || nameIt->get<std::string>().empty()) {
            Debug::LogWarning(where + "state " + std::to_string(i) + " has no \"name\"; skipped");
            continue;
        }
        State state;
        state.name = nameIt->get<std::string>();
        const std::string at = where + "state \"" + state.name + "\": ";
        if (auto c = s.find("clip"); c != s.end() && !c->is_null()) {
            if (c->is_string()) state.clip = AnimationClip::LoadAsset(c->get<std::string>());
            else if (c->is_object()) state.clip = AnimationClip::FromJson(*c, source + "#" + state.name);
            else Debug::LogWarning(at + "\"clip\" is neither a path nor a clip; the state has no clip");
        }
        if (auto l = s.find("loop"); l != s.end()) {
            if (l->is_boolean()) state.loop = l->get<bool>();
            else Debug::LogWarning(at + "\"loop\" is not true or false; not looping");
        }
        if (auto sp = s.find("speed"); sp != s.end()) {
            if (sp->is_number()) state.speed = sp->get<float>();
            else Debug::LogWarning(at + "\"speed\" is not a number; 1 used");
        }
        if (auto len = s.find("length"); len != s.end()) {
            // Negative lengths are refused because State uses a negative value to mean the clip's
            // own length.
            if (len->is_number() && len->get<float>() >= 0.0f) state.length = len->get<float>();
            else Debug::LogWarning(at + "\"length\" is not a number of seconds; the clip's length used");
        }
        // Checked before AddState, which would already have replaced the earlier entry. The
        // message prefix was built beforehand, since the state is moved away on the next line.
        if (controller->FindState(state.name)) Debug::LogWarning(at + "listed twice; the last one is used");
        controller->AddState(std::move(state));
    }
    // Read after the loop so the name can refer to a state anywhere in the array.
    if (auto d = document.find("defaultState"); d != document.end()) {
        if (d->is_null()) {
            controller->playOnEnable = false;
        } else if (d->is_string() && controller->FindState(d->get<std::string>())) {
            controller->defaultState = d->get<std::string>();
        } else {
            Debug::LogWarning(where + "\"defaultState\" " + d->dump() + " is not one of its states; the first used");
        }
    }
    return controller;
}

// Replacing keeps the old position, so redefining the first state leaves it the fallback default.
// Appending may reallocate the list, which invalidates references and pointers obtained earlier
// from AddState, FindState or DefaultState.
AnimatorController::State& AnimatorController::AddState(State state) {
    for (auto& s : states)
        if (s.name == state.name) return s = std::move(state);
    return states.emplace_back(std::move(state));
}

const AnimatorController::State* AnimatorController::FindState(std::string_view stateName) const {
    for (const auto& s : states)
        if (s.name == stateName) return &s;
    return nullptr;
}

const AnimatorController::State* AnimatorController::DefaultState() const {
    if (!playOnEnable) return nullptr;
    // The name is a public field that code can set without a check, so an unknown one falls
    // through to the first state.
    if (!defaultState.empty())
        if (const State* s = FindState(defaultState)) return s;
    return states.empty() ? nullptr : &states.front();
}

}  // namespace Engine
