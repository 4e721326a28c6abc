/*
 * Stamps an event with its time, keeps it in a bounded queue and appends it to a file as one JSON
 * line. Record does all this under the mutex, and the readers take the same mutex and return
 * copies, so callers on different threads see whole events.
 */
#include "platform/analytics/EventJournal.h"

#include <chrono>
#include <fstream>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"

namespace Platform {
namespace {
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

EventJournal::EventJournal(std::string file, std::string service)
    : fileName(std::move(file)), serviceName(std::move(service)) {}

void EventJournal::Record(AnalyticsEvent event) {
    // Ordered: parameters are written in the order the caller gave them.
    nlohmann::ordered_json line = {{"service", serviceName}, {"name", event.name}};
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // A repeated key keeps its first place and takes the last value; the event in memory keeps
    // both pairs.
    for (const auto& [k, v] : event.parameters) params[k] = v;
    line["parameters"] = params;
    std::string text;
    {
        // One lock over the clock, the queue and the file keeps them in the same order.
        std::lock_guard lock(mutex);
        const double now = NowSeconds();
        // A negative origin means no event yet: a first event at 500.0 s gets time 0, one at 502.5
        // gets 2.5.
        if (origin < 0) origin = now;
        event.time = now - origin;
        line["time"] = event.time;
        events.push_back(std::move(event));
        // Event 1001 pushes out the oldest, leaving 1000 and raising dropped by one.
        if (events.size() > MAX_KEPT_EVENTS) {
            events.pop_front();
            ++dropped;
        }
        text = line.dump();
        const auto dir = Engine::Application::PersistentDataPath();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::ofstream out(dir / fileName, std::ios::app);
        if (out) out << text << "\n";
        else Engine::Debug::LogWarning(serviceName + ": cannot append to " + (dir / fileName).string());
    }
    Engine::Debug::Log(serviceName + " event: " + text);
}

std::vector<AnalyticsEvent> EventJournal::Events() const {
    std::lock_guard lock(mutex);
    return {events.begin(), events.end()};
}

std::size_t EventJournal::DroppedFromMemory() const {
    std::lock_guard lock(mutex);
    return dropped;
}

nlohmann::ordered_json EventJournal::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Events copies under the lock, so the JSON is built without holding it.
    for (const auto& e : Events()) {
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (const auto& [k, v] : e.parameters) params[k] = v;
        list.push_back({{"name", e.name}, {"parameters", params}});
    }
    return list;
}

// Leaves origin and the file alone, so later times still count from the first event.
void EventJournal::Clear() {
    std::lock_guard lock(mutex);
    events.clear();
    dropped = 0;
}

}  // namespace Platform
