#pragma once
#include "engine/math/Vector3.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace Engine {

class Transform;

/// Entry points for tweens on nodes, acting on the current World (its
/// TweenModule is added on first use). Each starts at once, reading the
/// start value when it first plays; durations are seconds of game time
/// (negative counts as 0, which ends in the first step). A null target
/// gives an inactive handle and a developer log line.
///   Tweens::NewSequence()
///       .Append(Tweens::DoScale(item, 1.3f, 0.2f))
///       .Append(Tweens::DoLocalMove(item, Vector3::Zero(), 0.5f))
///       .AppendCallback([this] { CheckWin(); });
class Tweens {
public:
    /// Local scale to `to`.
    static Tween DoScale(Transform* target, Vector3 to, float duration);
    /// Local scale to (to, to, to).
    static Tween DoScale(Transform* target, float to, float duration);
    /// World position to `to`.
    static Tween DoMove(Transform* target, Vector3 to, float duration);
    /// Local position to `to`.
    static Tween DoLocalMove(Transform* target, Vector3 to, float duration);
    /// An empty sequence, playing from this frame.
    static Sequence NewSequence();

    /// Kills, without completing, the tweens and sequences that animate `target`.
    static int Kill(Transform* target);
    /// True while a tween or sequence animates `target`.
    static bool IsTweening(const Transform* target);
};

}  // namespace Engine
