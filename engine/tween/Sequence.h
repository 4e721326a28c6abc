#pragma once
#include <functional>
#include <memory>

#include "engine/tween/Tween.h"

namespace Engine {

class SequenceCore;

/// Handle of a timeline of tweens, callbacks and pauses (Tweens::NewSequence).
/// It plays by itself: the first frame's animation step after it is created
/// plays its first moment (callbacks at 0 run then), so build it in one go.
/// A tween put into a sequence belongs to it and starts from where the
/// timeline reaches it (its start value is read at that moment).
///
/// A sequence ends quietly when any node it animates, or its link, belongs
/// to a destroyed object (destroy requested counts): the callbacks after that
/// point and OnComplete never run. A sequence of callbacks only has no target;
/// give it one with SetLink.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<SequenceCore> core);

    /// Adds `tween` at the end of the timeline.
    Sequence& Append(const Tween& tween);
    /// Adds `tween` at the start time of the tween added last (plays alongside it).
    Sequence& Join(const Tween& tween);
    /// Adds `tween` at `atSeconds` from the start of the timeline.
    Sequence& Insert(float atSeconds, const Tween& tween);
    /// Runs `action` when the timeline reaches its current end.
    Sequence& AppendCallback(std::function<void()> action);
    Sequence& InsertCallback(float atSeconds, std::function<void()> action);
    /// Adds a pause at the end of the timeline.
    Sequence& AppendInterval(float seconds);

    Sequence& SetEase(Ease ease) {
        Tween::SetEase(ease);
        return *this;
    }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> action) {
        Tween::OnComplete(std::move(action));
        return *this;
    }
    Sequence& SetLink(GameObject* object) {
        Tween::SetLink(object);
        return *this;
    }

private:
    SequenceCore* Editable(const char* operation) const;
    void Add(double at, const Tween& tween, const char* operation);
};

}  // namespace Engine
