/*
 * Static front for the current World's physics module: each call looks the module up, and finds
 * nothing or does nothing when there is none. No state is kept here.
 */
#include "engine/physics/Physics2D.h"

#include "engine/physics/PhysicsModule.h"

namespace Engine {

Collider2D* Physics2D::OverlapPoint(Vector2 worldPoint, std::uint32_t layerMask) {
    PhysicsModule* module = PhysicsModule::Current();
    if (!module) return nullptr;
    const auto all = module->OverlapPointAll(worldPoint, layerMask);
    // The module returns hits front first, so the first is the winner.
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 worldPoint, std::uint32_t layerMask) {
    PhysicsModule* module = PhysicsModule::Current();
    return module ? module->OverlapPointAll(worldPoint, layerMask) : std::vector<Collider2D*>{};
}

void Physics2D::SyncTransforms() {
    if (PhysicsModule* module = PhysicsModule::Current()) module->SyncTransforms();
}

}  // namespace Engine
