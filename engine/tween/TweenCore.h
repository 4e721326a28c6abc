#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/WeakRef.h"
#include "engine/tween/Ease.h"

namespace Engine {

class GameObject;
class TweenModule;

/// Engine-internal: the state behind a Tween or Sequence handle. The module
/// (top level) or the enclosing sequence owns it; handles only watch it.
///
/// Time model: a core is moved to a position in seconds from its start over
/// all loops (GotoTotal). Moving forward walks every pass boundary it crosses,
/// so a large step still applies the end state of each pass and fires the
/// callbacks on the way; moving backward (a rewinding parent) only applies
/// the state and re-arms callbacks.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    /// Tolerance of time comparisons: float durations against summed frame steps.
    static constexpr double TIME_EPSILON = 1e-6;
    /// A step crossing more passes than this jumps to the last one.
    static constexpr int MAX_PASSES_PER_STEP = 1000;

    double duration = 0.0;  ///< one pass, seconds
    Ease ease = Ease::OutQuad;
    int loops = 1;  ///< passes; -1 repeats forever
    LoopType loopType = LoopType::Restart;
    std::function<void()> onComplete;

    TweenCore* parent = nullptr;   ///< enclosing sequence, if nested
    TweenModule* owner = nullptr;  ///< module holding it at top level
    double startTime = 0.0;        ///< game time at creation (top level)
    bool killed = false;
    bool complete = false;     ///< top level: ran to its end
    bool busy = false;         ///< being advanced right now
    WeakRef<GameObject> link;  ///< optional object whose end also ends this one
    bool hasLink = false;
    /// Links it to `object` (null: no link); set here, where GameObject is known.
    void LinkTo(GameObject* object);

    /// All passes, seconds (infinite when looping forever).
    double Total() const;
    double Position() const { return position; }
    bool Started() const { return started; }
    bool AtEnd() const { return completeFired; }
    TweenCore& Root();
    bool Dead() { return Root().killed; }
    /// Live and neither killed nor finished (a nested one lives with its sequence).
    bool Alive();

    /// Moves to `t` seconds from the start, applying the state there.
    void GotoTotal(double t);
    /// Ends the whole tree quietly when an animated node or the link is gone.
    bool CheckTargets();

    /// True when a node it animates, or its link, belongs to a destroyed object.
    virtual bool TargetsGone() const;
    /// True when it animates `object`'s node or is linked to it.
    virtual bool Involves(const GameObject* object) const;
    virtual nlohmann::json Describe() const = 0;
    /// Finished for good: drops callbacks and nested tweens (never while it runs).
    virtual void Release();
    bool Released() const { return released; }

protected:
    /// First time it is reached: capture start values.
    virtual void Startup() {}
    /// Applies eased progress `k` of one pass (0 = start, 1 = end; may overshoot).
    virtual void Apply(double k) = 0;
    /// A new pass begins (`restart`: Restart loops, values go back to the start).
    virtual void BeginPass(bool /*restart*/) {}

private:
    void ApplyPass(double offset, long long pass);

    double position = 0.0;
    long long pass = 0;
    bool started = false;
    bool completeFired = false;
    bool released = false;
};

}  // namespace Engine
