/*
 * Fades out a line renderer and then destroys its object. Start records the line's colours and
 * widths, and each Update computes the current look from those records and the elapsed time, so
 * the changes never compound from frame to frame.
 */
#include "levels/draw/FadingStroke.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"

namespace {
Engine::Color Mix(Engine::Color a, Engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void FadingStroke::Start() {
    line = GetComponent<Engine::LineRenderer>();
    if (!line) return;
    fromStart = line->startColor;
    fromEnd = line->endColor;
    fromStartWidth = line->startWidth;
    fromEndWidth = line->endWidth;
}

void FadingStroke::Update() {
    elapsed += Engine::Time::DeltaTime();
    const float t = std::clamp(Progress(), 0.0f, 1.0f);
    if (line) {
        // Grey at once (within the first third), then thin out and vanish.
        const float grey = std::min(1.0f, t * 3.0f);
        Engine::Color s = Mix(fromStart, MISS_COLOR, grey), e = Mix(fromEnd, MISS_COLOR, grey);
        // Replaces the mixed alpha. At t = 0.2 the colour is 60% of the way to grey, alpha is 80%
        // and width 90% of the start.
        s.a = fromStart.a * (1.0f - t);
        e.a = fromEnd.a * (1.0f - t);
        line->startColor = s;
        line->endColor = e;
        line->startWidth = fromStartWidth * (1.0f - 0.5f * t);
        line->endWidth = fromEndWidth * (1.0f - 0.5f * t);
    }
    // Outside the line check, so an object without a line is removed too.
    if (t >= 1.0f) Engine::World::Current().Destroy(gameObject);
}
