/*
 * Keeps one process-wide list of callbacks and runs them in the order they were added when a
 * session ends. Adding hands out an id, and removal needs that id. No lock guards the list, so its
 * users have to stay on one thread.
 */
#include "engine/app/AppLifecycle.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

struct SessionEndListeners {
    int nextId = 1;
    std::vector<std::pair<int, AppLifecycle::Listener>> listeners;
};

SessionEndListeners& Listeners() {
    static SessionEndListeners list;
    return list;
}

}  // namespace

int AppLifecycle::AddSessionEndListener(Listener listener) {
    SessionEndListeners& list = Listeners();
    // Ids count up from 1 and are not handed out again after a removal, so a stale id matches
    // nothing.
    const int id = list.nextId++;
    list.listeners.emplace_back(id, std::move(listener));
    return id;
}

void AppLifecycle::RemoveSessionEndListener(int id) {
    auto& listeners = Listeners().listeners;
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

void AppLifecycle::EndSession(SessionEnd why) {
    Debug::Log("session end: " + std::string(NameOf(why)));
    // A copy: a listener may add or remove listeners.
    const auto listeners = Listeners().listeners;
    // A listener removed by an earlier one still runs this round.
    for (const auto& [id, listener] : listeners) {
        if (listener) listener(why);
    }
}

std::string_view AppLifecycle::NameOf(SessionEnd why) {
    switch (why) {
        case SessionEnd::Background: return "background";
        case SessionEnd::Terminating: return "terminating";
        case SessionEnd::Hidden: return "hidden";
        case SessionEnd::Exit: return "exit";
    }
    return "unknown";
}

}  // namespace Engine
