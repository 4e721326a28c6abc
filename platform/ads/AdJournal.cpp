/*
 * Keeps two bounded logs, one of calls and one of callbacks, behind a single mutex. Both record
 * methods hand a new entry to Append, which merges or stores it. Readers get copies or JSON made
 * under the lock, so no reference into the deques escapes. Append and ListJson take no lock
 * themselves and rely on their caller holding it.
 */
#include "platform/ads/AdJournal.h"

namespace Platform {

void AdJournal::Append(std::deque<Entry>& list, std::size_t& dropped, Entry entry) {
    if (!list.empty()) {
        Entry& last = list.back();
        // Only the newest entry is compared, so A, A, B, A is kept as A with count 2, then B, then
        // A.
        if (last.name == entry.name && last.type == entry.type && last.detail == entry.detail &&
            last.thread == entry.thread) {
            ++last.count;
            return;
        }
    }
    list.push_back(std::move(entry));
    // Each call adds at most one entry, so removing one restores the limit: the 1001st stored
    // entry pushes out the first.
    if (list.size() > MAX_ENTRIES) {
        list.pop_front();
        ++dropped;
    }
}

void AdJournal::RecordCall(std::string name, int type, std::string detail) {
    std::lock_guard lock(mutex);
    Append(calls, droppedCalls, {std::move(name), type, std::move(detail), {}, 1});
}

void AdJournal::RecordCallback(std::string name, std::string detail, std::string thread) {
    std::lock_guard lock(mutex);
    // Type -1 makes ListJson leave out "type".
    Append(callbacks, droppedCallbacks, {std::move(name), -1, std::move(detail), std::move(thread), 1});
}

std::vector<AdJournal::Entry> AdJournal::Calls() const {
    std::lock_guard lock(mutex);
    return {calls.begin(), calls.end()};
}

std::vector<AdJournal::Entry> AdJournal::Callbacks() const {
    std::lock_guard lock(mutex);
    return {callbacks.begin(), callbacks.end()};
}

std::size_t AdJournal::DroppedCalls() const {
    std::lock_guard lock(mutex);
    return droppedCalls;
}

std::size_t AdJournal::DroppedCallbacks() const {
    std::lock_guard lock(mutex);
    return droppedCallbacks;
}

nlohmann::json AdJournal::ListJson(const std::deque<Entry>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const Entry& e : list) {
        nlohmann::json j = {{"name", e.name}};
        if (e.type >= 0) j["type"] = e.type;
        if (!e.detail.empty()) j["args"] = e.detail;
        if (!e.thread.empty()) j["thread"] = e.thread;
        if (e.count > 1) j["count"] = e.count;
        out.push_back(std::move(j));
    }
    return out;
}

nlohmann::json AdJournal::ToJson() const {
    std::lock_guard lock(mutex);
    // One lock covers lists and counters, so they show the same moment. Calling Calls() or
    // DroppedCalls() here would lock the non-recursive mutex twice.
    return {{"calls", ListJson(calls)},
            {"callbacks", ListJson(callbacks)},
            {"droppedCalls", droppedCalls},
            {"droppedCallbacks", droppedCallbacks}};
}

void AdJournal::Clear() {
    std::lock_guard lock(mutex);
    calls.clear();
    callbacks.clear();
    droppedCalls = 0;
    droppedCallbacks = 0;
}

}  // namespace Platform
