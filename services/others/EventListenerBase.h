#pragma once

namespace ZendrikSDK::Others {

/// What EventManager keeps in its lists: any EventListener<T>.
class EventListenerBase {
public:
    virtual ~EventListenerBase() = default;
};

}  // namespace ZendrikSDK::Others
