#include "platform/ads/AdJournal.h"

namespace Platform {

void AdJournal::Append(std::vector<Entry>& list, Entry entry) {
    if (!list.empty()) {
        Entry& last = list.back();
        if (last.name == entry.name && last.type == entry.type && last.detail == entry.detail &&
            last.thread == entry.thread) {
            ++last.count;
            return;
        }
    }
    list.push_back(std::move(entry));
}

void AdJournal::RecordCall(std::string name, int type, std::string detail) {
    std::lock_guard lock(mutex);
    Append(calls, {std::move(name), type, std::move(detail), {}, 1});
}

void AdJournal::RecordCallback(std::string name, std::string detail, std::string thread) {
    std::lock_guard lock(mutex);
    Append(callbacks, {std::move(name), -1, std::move(detail), std::move(thread), 1});
}

std::vector<AdJournal::Entry> AdJournal::Calls() const {
    std::lock_guard lock(mutex);
    return calls;
}

std::vector<AdJournal::Entry> AdJournal::Callbacks() const {
    std::lock_guard lock(mutex);
    return callbacks;
}

nlohmann::json AdJournal::ListJson(const std::vector<Entry>& list) {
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
    return {{"calls", ListJson(calls)}, {"callbacks", ListJson(callbacks)}};
}

void AdJournal::Clear() {
    std::lock_guard lock(mutex);
    calls.clear();
    callbacks.clear();
}

}  // namespace Platform
