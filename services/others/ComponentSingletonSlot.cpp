/*
 * Tests null, then the component, then its object, so gameObject is read only from an undestroyed
 * component.
 */
#include "services/others/ComponentSingletonSlot.h"

#include "engine/core/ObjectInfo.h"

namespace ZendrikSDK::Others {

bool IsLiveComponent(const Engine::Component* candidate) {
    return candidate != nullptr && !candidate->IsDestroyed() && !Engine::IsPendingDestroy(candidate->gameObject);
}

}  // namespace ZendrikSDK::Others
