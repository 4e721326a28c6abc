/*
 * Plays one controller state at a time and writes its clip's values onto objects. Play, OnEnable
 * and a controller change seen in Advance all go through StartState, which copies the state and
 * resets the clock and the per-track bindings. Advance then moves the clock, turns it into a
 * sample time and hands that to Apply, which finds each track's object through Target and sets the
 * animated property. The seenController pointer ties these together: whoever picks a state records
 * the controller, so Advance does not restart the default state over it.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationModule.h"
#include "engine/core/GameObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/render/SpriteRenderer.h"

namespace Engine {
namespace {

std::string Describe(const GameObject* go) { return go ? "\"" + go->Path() + "\"" : "(no object)"; }

}  // namespace

void Animator::Play(const std::string& stateName) {
    const AnimatorController::State* state = controller ? controller->FindState(stateName) : nullptr;
    if (!state) {
        Debug::LogWarning("Animator on " + Describe(gameObject) + ": no state \"" + stateName + "\"" +
                          (controller ? "" : " (no controller)"));
        return;
    }
    // StartState copies the state, so the pointer into the controller's list is not needed after
    // this call.
    StartState(*state);
    // Without this, a controller assigned just before Play would look new to the next Advance,
    // which would replace the requested state with the default one.
    seenController = controller.get();
    // Asked for while hidden: this state, not the default one, starts when shown.
    chosenWhileInactive = !IsActiveAndEnabled();
}

bool Animator::HasState(std::string_view stateName) const {
    return controller && controller->FindState(stateName) != nullptr;
}

const std::string& Animator::GetCurrentStateName() const {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    return hasState ? current.name : none;
}

Animator::StateInfo Animator::GetCurrentStateInfo() const {
    StateInfo info;
    if (!hasState) return info;
    info.name = current.name;
    info.time = time;
    info.length = current.Length();
    info.loop = current.loop;
    return info;
}

bool Animator::IsPlaying() const { return hasState && !finished && IsActiveAndEnabled(); }

void Animator::StartState(const AnimatorController::State& state) {
    current = state;
    hasState = true;
    time = 0.0f;
    finished = false;
    // One fresh binding per clip track. This drops targets cached for the previous clip, whose
    // track indices mean something else, and lets each missing target be reported again for this
    // start.
    bindings.assign(current.clip ? current.clip->Tracks().size() : 0, Binding{});
}

void Animator::OnEnable() {
    if (auto* module = AnimationModule::Current()) module->Add(*this);
    // A kept state goes on from its stored time and bindings, even if the controller was swapped
    // while the animator was disabled, because the current controller is recorded as seen before
    // returning.
    const bool keep = chosenWhileInactive || (keepStateOnDisable && hasState);
    chosenWhileInactive = false;
    seenController = controller.get();
    if (keep) return;
    if (const auto* state = controller ? controller->DefaultState() : nullptr) StartState(*state);
    else hasState = false;
}

void Animator::OnDisable() {
    if (auto* module = AnimationModule::Current()) module->Remove(*this);
}

void Animator::Advance(float dt) {
    if (controller.get() != seenController) {
        // A controller given after the animator was enabled: start its default state now.
        seenController = controller.get();
        if (const auto* state = controller ? controller->DefaultState() : nullptr) StartState(*state);
        else hasState = false;
    }
    if (!hasState || finished) return;
    // The clock is not wrapped, so GetCurrentStateInfo can report more than one run; only the
    // sample time is folded into the clip.
    time += dt * speed * current.speed;
    const float length = current.Length();
    float sample = time;
    if (current.loop) {
        if (length > 0.0f) {
            sample = std::fmod(time, length);
            // fmod keeps the sign of the time, so playing backwards needs a shift: with length 2,
            // time 5 samples at 1, and time -0.5 gives -0.5, then 1.5.
            if (sample < 0.0f) sample += length;
        } else {
            sample = 0.0f;
        }
    } else {
        sample = std::clamp(time, 0.0f, length);
    }
    Apply(sample);
    // Set after Apply so the end pose is written once. With length 1, a step from 0.9 to 1.2
    // samples at 1.0, and later calls return early.
    if (!current.loop && time >= length) finished = true;
}

GameObject* Animator::Target(std::size_t track) {
    Binding& b = bindings[track];
    // The weak reference yields nothing once the object is gone, and the path is then looked up
    // again. A failed lookup is not cached either, so a child added later is picked up, while the
    // warning appears once per track and state start.
    if (GameObject* go = b.target.Get()) return go;
    const std::string& path = current.clip->Tracks()[track].path;
    GameObject* found = nullptr;
    if (path.empty()) found = gameObject;
    else if (Transform* t = transform->Find(path)) found = t->gameObject;
    if (found) {
        b.target = found;
        return found;
    }
    if (!b.warned) {
        b.warned = true;
        Debug::LogWarning("Animator on " + Describe(gameObject) + ", state \"" + current.name + "\": no child \"" +
                          path + "\" to animate");
    }
    return nullptr;
}

void Animator::Apply(float sampleTime) {
    if (!current.clip) return;
    const auto& tracks = current.clip->Tracks();
    float v[4] = {0, 0, 0, 0};
    // Bindings were sized when the state started, so the second bound keeps tracks added to the
    // clip since then from indexing past them.
    for (std::size_t i = 0; i < tracks.size() && i < bindings.size(); ++i) {
        const auto& track = tracks[i];
        if (track.keys.Empty()) continue;
        GameObject* target = Target(i);
        if (!target || target->IsDestroyed()) continue;
        Transform* node = target->transform;
        const int n = track.keys.Arity();
        // Sprite tracks hold text keys and have no floats to sample. The buffer is shared by all
        // tracks and only Arity() entries are overwritten, so optional components below test n
        // before reading.
        if (track.property != ClipProperty::Sprite) track.keys.Sample(sampleTime, v);
        switch (track.property) {
            case ClipProperty::LocalPosition: {
                Vector3 p = node->LocalPosition();
                p.x = v[0];
                p.y = v[1];
                if (n == 3) p.z = v[2];
                node->SetLocalPosition(p);
                break;
            }
            case ClipProperty::Scale: {
                Vector3 s = node->LocalScale();
                s.x = v[0];
                // A single value scales x and y alike and leaves z as it was: a key value of 2
                // gives x = 2 and y = 2.
                s.y = n >= 2 ? v[1] : v[0];
                if (n == 3) s.z = v[2];
                node->SetLocalScale(s);
                break;
            }
            case ClipProperty::Rotation: node->SetLocalRotation(v[0]); break;
            // Interpolated values switch at the midpoint: going from 0 at 1 s to 1 at 2 s turns
            // the object on at 1.5 s.
            case ClipProperty::Active: target->SetActive(v[0] >= 0.5f); break;
            case ClipProperty::Color:
            case ClipProperty::Alpha:
            case ClipProperty::Sprite: {
                auto* renderer = target->GetComponent<SpriteRenderer>();
                if (!renderer) {
                    if (!bindings[i].warned) {
                        bindings[i].warned = true;
                        Debug::LogWarning("Animator on " + Describe(gameObject) + ", state \"" + current.name +
                                          "\": " + Describe(target) + " has no sprite renderer to animate");
                    }
                    break;
                }
                if (track.property == ClipProperty::Color)
                    renderer->color = {v[0], v[1], v[2], n == 4 ? v[3] : renderer->color.a};
                else if (track.property == ClipProperty::Alpha) renderer->color.a = v[0];
                else if (!track.sprites.empty())
                    renderer->sprite =
                        track.sprites[std::min(track.keys.KeyIndexAt(sampleTime), track.sprites.size() - 1)];
                break;
            }
        }
    }
}

void Animator::RegisterType() {
    TypeRegistry::Register<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable)
        .Method("Play", &Animator::Play);
}

}  // namespace Engine
