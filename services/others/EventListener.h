#pragma once
#include "services/others/EventListenerBase.h"

namespace ZendrikSDK::Others {

/// A listener for events of type T (see EventManager).
template <class T>
class EventListener : public EventListenerBase {
public:
    virtual void OnEvent(T eventType) = 0;
};

}  // namespace ZendrikSDK::Others
