#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/WorldModule.h"

/// The page hook's frame watcher: times each frame's step and freezes game
/// time once a requested time is reached. Added last, so its render step
/// runs after the frame was drawn.
class PageHookModule : public Engine::WorldModule {
public:
    static constexpr std::size_t MAX_STEP_TIMES = 4096;

    void OnInput(Engine::World& world) override;
    void OnRender(Engine::World& world) override;

    /// Negative: no hold (and a hold in force is lifted).
    void HoldAt(Engine::World& world, double seconds);
    bool Held() const { return held; }
    std::vector<double> TakeStepTimes();

private:
    double holdAt = -1.0;
    bool held = false;
    float scaleBeforeHold = 1.0f;
    double stepStartMs = -1.0;
    std::vector<double> stepTimes;
};
