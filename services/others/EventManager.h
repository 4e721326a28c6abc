#pragma once
#include <map>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "services/others/EventListener.h"
#include "services/others/EventListenerBase.h"

namespace ZendrikSDK::Others {

/// A registry of listeners keyed by event type. Main thread only (no lock).
/// A listener is held by pointer and must stop listening before it dies.
class EventManager {
public:
    /// Registers `listener` for events of type T; a second registration of
    /// the same listener is ignored.
    template <class T>
    static void AddListener(EventListener<T>* listener) {
        AddListener(std::type_index(typeid(T)), listener);
    }
    /// Removes `listener` from T's list (the list goes when it empties).
    template <class T>
    static void RemoveListener(EventListener<T>* listener) {
        RemoveListener(std::type_index(typeid(T)), listener);
    }
    /// Calls OnEvent on every listener registered for T when the call starts;
    /// one removed during the round is skipped, one added joins the next one.
    template <class T>
    static void TriggerEvent(const T& event) {
        const std::type_index type(typeid(T));
        const auto it = _subscribersList.find(type);
        if (it == _subscribersList.end()) return;
        const std::vector<EventListenerBase*> round = it->second;
        for (EventListenerBase* receiver : round) {
            if (!SubscriptionExists(type, receiver)) continue;
            if (auto* listener = dynamic_cast<EventListener<T>*>(receiver)) listener->OnEvent(event);
        }
    }

    /// True when a list exists for `type` and holds `receiver` (that object).
    static bool SubscriptionExists(std::type_index type, const EventListenerBase* receiver);

    static void AddListener(std::type_index type, EventListenerBase* receiver);
    static void RemoveListener(std::type_index type, const EventListenerBase* receiver);
    /// Drops every list (tests, shutdown).
    static void Clear();

private:
    static std::map<std::type_index, std::vector<EventListenerBase*>> _subscribersList;
};

/// Listener-side shorthands: `EventStartListening<GameEvent>(this)`.
template <class T>
void EventStartListening(EventListener<T>* listener) {
    EventManager::AddListener<T>(listener);
}

template <class T>
void EventStopListening(EventListener<T>* listener) {
    EventManager::RemoveListener<T>(listener);
}

}  // namespace ZendrikSDK::Others
