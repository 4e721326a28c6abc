#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/WorldModule.h"

namespace Engine {

class TweenCore;

/// Plays the tweens and sequences of one World in its animation step, in
/// game time (time scale applies). A tween created during a frame, before
/// this step, counts its time from that frame: its first application is at
/// 0 s in the same frame, and a 0.2 s tween created in frame N ends in frame
/// N + 12 at 1/60 s steps. One created later in the frame starts in the next.
/// Tweens die with their targets: nothing touches the node of an object whose
/// destruction was requested.
class TweenModule : public WorldModule {
public:
    TweenModule();
    ~TweenModule() override;
    TweenModule(const TweenModule&) = delete;
    TweenModule& operator=(const TweenModule&) = delete;

    /// The module of `world`; added (with a developer log line) if it has none.
    static TweenModule& Of(World& world);

    void OnAnimate(World& world, float dt) override;
    void OnObjectDestroyed(GameObject& object) override;

    /// Top-level tweens and sequences still playing.
    std::size_t ActiveCount() const;
    /// Kills (quietly) every top-level tween or sequence that animates or is linked to `object`.
    int KillTweensOf(const GameObject* object);
    bool IsTweening(const GameObject* object) const;
    /// For the state dump: {"active": n, "tweens": [{kind, target, elapsed, duration, loops, ...}]}.
    nlohmann::json Summary() const;

    /// Engine-internal, used by the handles.
    void Add(std::shared_ptr<TweenCore> core, double now);
    void Detach(TweenCore& core);
    void SweepSoon();

private:
    void Sweep();

    std::vector<std::shared_ptr<TweenCore>> active;
    std::vector<std::shared_ptr<TweenCore>> added;  // created while playing; join after the pass
    bool playing = false;
};

}  // namespace Engine
