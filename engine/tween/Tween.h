#pragma once
#include <functional>
#include <memory>

#include "engine/tween/Ease.h"

namespace Engine {

class GameObject;
class TweenCore;

/// Handle of a running tween or sequence (see Tweens). Copies refer to the
/// same tween. Once the tween has finished or was killed, the module lets go
/// of it and of its callbacks; the handle keeps only its final state, every
/// setting does nothing and IsActive is false.
/// Settings return the handle, so they chain:
///   Tweens::DoLocalMove(hand, to, 2.5f).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Restart);
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core);

    /// Default OutQuad for tweens, Linear for sequences (applied to the whole timeline).
    Tween& SetEase(Ease ease);
    /// `loops` passes (-1: forever, values below 1 mean 1). Only before the
    /// tween first runs and before it goes into a sequence (where it cannot
    /// loop forever).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    /// Runs once when the last pass ends (never after Kill or a destroyed target).
    Tween& OnComplete(std::function<void()> action);
    /// Ends the tween quietly when `object` is destroyed (besides its own targets).
    Tween& SetLink(GameObject* object);

    /// Stops it where it is; with `complete`, first jumps to the end, firing
    /// the callbacks and OnComplete on the way (not for endless loops).
    void Kill(bool complete = false);
    /// Exists and has neither finished nor been killed.
    bool IsActive() const;
    /// Ran to its end (false after Kill without completing).
    bool IsComplete() const;
    /// Seconds of one pass, or of all passes (infinite for endless loops).
    float Duration(bool includeLoops = true) const;
    /// Seconds played over all passes.
    float Elapsed() const;

    /// Engine-internal: the tween behind the handle (null once it is gone).
    const std::shared_ptr<TweenCore>& Core() const { return core; }

protected:
    std::shared_ptr<TweenCore> core;
};

}  // namespace Engine
