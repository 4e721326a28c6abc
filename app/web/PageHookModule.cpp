/*
 * Takes a time stamp at the input step, turns it into a duration at the render step, and there
 * also stops game time when a hold is due.
 */
#include "app/web/PageHookModule.h"

#include <emscripten.h>

#include "engine/core/World.h"

void PageHookModule::OnInput(Engine::World&) { stepStartMs = emscripten_get_now(); }

void PageHookModule::OnRender(Engine::World& world) {
    if (stepStartMs >= 0) {
        if (stepTimes.size() >= MAX_STEP_TIMES) stepTimes.erase(stepTimes.begin());
        stepTimes.push_back(emscripten_get_now() - stepStartMs);
        stepStartMs = -1.0;
    }
    if (!held && holdAt >= 0 && world.GameTime() + 1e-9 >= holdAt) {
        held = true;
        scaleBeforeHold = world.TimeScale();
        world.SetTimeScale(0.0f);
    }
}

void PageHookModule::HoldAt(Engine::World& world, double seconds) {
    // Lifting the old hold first restores the running scale; otherwise the next hold would save 0
    // as the scale to return to.
    if (held) {
        world.SetTimeScale(scaleBeforeHold);
        held = false;
    }
    holdAt = seconds;
}

std::vector<double> PageHookModule::TakeStepTimes() {
    std::vector<double> taken;
    taken.swap(stepTimes);
    return taken;
}
