/*
 * Turns each request into a core object that the current World's TweenModule plays, and returns a
 * handle to it. The tween calls differ just in the property, value and name they pass to one
 * shared helper, which checks World and target before creating anything. Kill and IsTweening look
 * the module up without adding it, so asking leaves a World that has none unchanged.
 */
#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/TransformTweenCore.h"
#include "engine/tween/TweenModule.h"

namespace Engine {
namespace {

Tween Make(Transform* target, TransformTweenCore::Property property, Vector3 to, float duration, const char* what) {
    World* world = World::CurrentOrNull();
    if (!world) {
        Debug::LogError(std::string("Tweens::") + what + " with no World running");
        return {};
    }
    // A node whose destruction is pending still exists, but the module must not touch it, so it is
    // refused here like a null target and the caller gets an empty handle.
    if (!target || !target->gameObject || IsPendingDestroy(target->gameObject)) {
        Debug::LogWarning(std::string("Tweens::") + what + " on a missing or destroyed node is ignored");
        return {};
    }
    // NaN, infinite, zero and negative lengths all become 0, so the core is given a finite length
    // of at least 0.
    const double seconds = std::isfinite(duration) && duration > 0.0f ? duration : 0.0;
    auto core = std::make_shared<TransformTweenCore>(target, property, to, seconds);
    // The module gets its own shared pointer to the core, so the tween does not depend on the
    // caller keeping the handle.
    TweenModule::Of(*world).Add(core, world->GameTime());
    return Tween(core);
}

}  // namespace

Tween Tweens::DoScale(Transform* target, Vector3 to, float duration) {
    return Make(target, TransformTweenCore::Property::LocalScale, to, duration, "DoScale");
}

Tween Tweens::DoScale(Transform* target, float to, float duration) {
    return Make(target, TransformTweenCore::Property::LocalScale, {to, to, to}, duration, "DoScale");
}

Tween Tweens::DoMove(Transform* target, Vector3 to, float duration) {
    return Make(target, TransformTweenCore::Property::Position, to, duration, "DoMove");
}

Tween Tweens::DoLocalMove(Transform* target, Vector3 to, float duration) {
    return Make(target, TransformTweenCore::Property::LocalPosition, to, duration, "DoLocalMove");
}

Sequence Tweens::NewSequence() {
    World* world = World::CurrentOrNull();
    if (!world) {
        Debug::LogError("Tweens::NewSequence with no World running");
        return {};
    }
    auto core = std::make_shared<SequenceCore>();
    TweenModule::Of(*world).Add(core, world->GameTime());
    return Sequence(core);
}

int Tweens::Kill(Transform* target) {
    World* world = World::CurrentOrNull();
    if (!world || !target) return 0;
    auto* module = world->GetModule<TweenModule>();
    return module ? module->KillTweensOf(target->gameObject) : 0;
}

bool Tweens::IsTweening(const Transform* target) {
    World* world = World::CurrentOrNull();
    if (!world || !target) return false;
    auto* module = world->GetModule<TweenModule>();
    if (!module) return false;
    return module->IsTweening(target->gameObject);
}

}  // namespace Engine
