#include "engine/tween/SequenceCore.h"

#include <algorithm>

#include "engine/core/SafeCall.h"

namespace Engine {

SequenceCore::SequenceCore() { ease = Ease::Linear; }

SequenceCore::~SequenceCore() {
    // Handles of nested tweens may outlive us: cut their link up.
    for (Entry& e : entries)
        if (e.child) e.child->Release();
}

void SequenceCore::Release() {
    for (Entry& e : entries)
        if (e.child) e.child->Release();
    entries.clear();
    TweenCore::Release();
}

std::vector<SequenceCore::Entry>::iterator SequenceCore::SlotFor(double at) {
    return std::upper_bound(entries.begin(), entries.end(), at, [](double t, const Entry& e) { return t < e.start; });
}

void SequenceCore::InsertTween(double at, std::shared_ptr<TweenCore> child) {
    child->parent = this;
    duration = std::max(duration, at + child->Total());
    lastInsert = at;
    Entry e;
    e.start = at;
    e.child = std::move(child);
    entries.insert(SlotFor(at), std::move(e));
}

void SequenceCore::InsertCallback(double at, std::function<void()> action) {
    duration = std::max(duration, at);
    Entry e;
    e.start = at;
    e.action = std::move(action);
    entries.insert(SlotFor(at), std::move(e));
}

bool SequenceCore::TargetsGone() const {
    if (TweenCore::TargetsGone()) return true;
    for (const Entry& e : entries)
        if (e.child && !e.child->killed && e.child->TargetsGone()) return true;
    return false;
}

bool SequenceCore::Involves(const GameObject* object) const {
    if (TweenCore::Involves(object)) return true;
    for (const Entry& e : entries)
        if (e.child && e.child->Involves(object)) return true;
    return false;
}

nlohmann::json SequenceCore::Describe() const {
    nlohmann::json children = nlohmann::json::array();
    int callbacks = 0;
    for (const Entry& e : entries) {
        if (e.child) children.push_back(e.child->Describe());
        else ++callbacks;
    }
    return {{"kind", "sequence"}, {"elapsed", Position()},  {"duration", duration},
            {"loops", loops},     {"callbacks", callbacks}, {"children", std::move(children)}};
}

void SequenceCore::Apply(double k) {
    const double q = k * duration;
    if (q + TIME_EPSILON >= head) {
        // Entries are visited by index: callbacks may start other tweens, but
        // the timeline of a started sequence is fixed.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            if (e.start > q + TIME_EPSILON) break;
            if (e.child) {
                if (e.child->AtEnd() || e.child->killed) continue;
                e.child->GotoTotal(std::min(q - e.start, e.child->Total()));
            } else if (!e.fired) {
                e.fired = true;
                if (e.action) SafeCall("sequence callback", e.action);
                CheckTargets();  // the callback may have destroyed what we animate
            }
            if (Dead()) return;
        }
    } else {
        for (std::size_t i = entries.size(); i-- > 0;) {
            Entry& e = entries[i];
            if (e.child) {
                if (e.child->Started() && !e.child->killed) e.child->GotoTotal(std::max(0.0, q - e.start));
            } else if (e.start > q - TIME_EPSILON) {
                e.fired = false;  // crossed backward: fires again on the next forward pass
            }
            if (Dead()) return;
        }
    }
    head = q;
}

void SequenceCore::BeginPass(bool restart) {
    // A yoyo pass re-arms callbacks as it crosses them backward.
    if (!restart) return;
    Apply(0.0);  // rewind children (in reverse) to their start values
    for (Entry& e : entries) e.fired = false;
}

}  // namespace Engine
