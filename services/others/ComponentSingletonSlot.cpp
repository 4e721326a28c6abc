#include "services/others/ComponentSingletonSlot.h"

#include "engine/core/GameObject.h"

namespace ZendrikSDK::Others {

bool IsLiveComponent(const Engine::Component* candidate) {
    return candidate != nullptr && !candidate->IsDestroyed() &&
           (candidate->gameObject == nullptr || !candidate->gameObject->IsDestroyed());
}

}  // namespace ZendrikSDK::Others
