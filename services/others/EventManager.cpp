/*
 * Keeps the untyped lists behind EventManager's templates: one vector of pointers per event type,
 * in order of registration, without duplicates or null.
 */
#include "services/others/EventManager.h"

#include <algorithm>

namespace ZendrikSDK::Others {

std::map<std::type_index, std::vector<EventListenerBase*>> EventManager::_subscribersList;

bool EventManager::SubscriptionExists(std::type_index type, const EventListenerBase* receiver) {
    const auto it = _subscribersList.find(type);
    if (it == _subscribersList.end()) return false;
    return std::find(it->second.begin(), it->second.end(), receiver) != it->second.end();
}

void EventManager::AddListener(std::type_index type, EventListenerBase* receiver) {
    if (receiver == nullptr || SubscriptionExists(type, receiver)) return;
    _subscribersList[type].push_back(receiver);
}

void EventManager::RemoveListener(std::type_index type, const EventListenerBase* receiver) {
    const auto it = _subscribersList.find(type);
    if (it == _subscribersList.end()) return;
    std::erase(it->second, receiver);
    // Dropping the emptied list keeps the map free of empty entries. TriggerEvent walks its own
    // copy, so a listener may remove itself, even as the last one, from OnEvent.
    if (it->second.empty()) _subscribersList.erase(it);
}

void EventManager::Clear() { _subscribersList.clear(); }

}  // namespace ZendrikSDK::Others
