/*
 * Builds a timeline by passing checked requests on to the SequenceCore behind the handle. Edits go
 * through Editable, which refuses a sequence that has started or is nested; tweens must also pass
 * the checks in Add, which moves them from the module to the sequence. A refused edit leaves the
 * timeline as it was, and the handle is still returned for chaining.
 */
#include "engine/tween/Sequence.h"

#include <cmath>
#include <string>

#include "engine/log/Debug.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/TweenModule.h"

namespace Engine {
namespace {
// Negative, infinite and NaN times become 0, so they cannot upset the order or length of the
// timeline.
double Seconds(float s) { return std::isfinite(s) && s > 0.0f ? static_cast<double>(s) : 0.0; }
}  // namespace

Sequence::Sequence(std::shared_ptr<SequenceCore> c) : Tween(std::move(c)) {}

// Returns null when the edit must be dropped: silently for an empty handle or an ended sequence,
// otherwise with a warning. Refusing nested sequences also keeps an outer one from being added to
// its own child, which would close the parent chain into a loop.
SequenceCore* Sequence::Editable(const char* operation) const {
    auto* seq = static_cast<SequenceCore*>(core.get());
    if (!seq || !seq->Alive()) return nullptr;
    if (seq->Started()) {
        // The timeline is fixed once it plays: entries already passed would be skipped.
        Debug::LogWarning(std::string("Sequence.") + operation + " on a sequence that is already playing is ignored");
        return nullptr;
    }
    if (seq->parent) {
        // Its place in the enclosing timeline was fixed when it was added.
        Debug::LogWarning(std::string("Sequence.") + operation + " on a sequence inside another is ignored");
        return nullptr;
    }
    return seq;
}

void Sequence::Add(double at, const Tween& tween, const char* operation) {
    SequenceCore* seq = Editable(operation);
    if (!seq) return;
    const std::shared_ptr<TweenCore>& child = tween.Core();
    std::string problem;
    if (!child || !child->Alive()) problem = "a tween that is not active";
    else if (child.get() == seq) problem = "the sequence itself";
    else if (child->parent) problem = "a tween that is already in a sequence";
    else if (child->Started()) problem = "a tween that is already playing";
    if (!problem.empty()) {
        Debug::LogWarning(std::string("Sequence.") + operation + " with " + problem + " is ignored");
        return;
    }
    // InsertTween adds the child's Total to its start time, so an endless child would make the
    // sequence infinitely long.
    if (child->loops < 0) {
        Debug::LogWarning("a tween inside a sequence cannot loop forever; it plays once");
        child->loops = 1;
    }
    // The module's list may still hold the child; a later sweep drops it because InsertTween sets
    // its parent.
    if (child->owner) child->owner->Detach(*child);
    seq->InsertTween(at, child);
}

Sequence& Sequence::Append(const Tween& tween) {
    if (auto* seq = static_cast<SequenceCore*>(core.get())) Add(seq->duration, tween, "Append");
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (auto* seq = static_cast<SequenceCore*>(core.get())) Add(seq->LastInsertTime(), tween, "Join");
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    Add(Seconds(atSeconds), tween, "Insert");
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> action) {
    if (SequenceCore* seq = Editable("AppendCallback")) seq->InsertCallback(seq->duration, std::move(action));
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> action) {
    if (SequenceCore* seq = Editable("InsertCallback")) seq->InsertCallback(Seconds(atSeconds), std::move(action));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (SequenceCore* seq = Editable("AppendInterval")) seq->Extend(Seconds(seconds));
    return *this;
}

}  // namespace Engine
