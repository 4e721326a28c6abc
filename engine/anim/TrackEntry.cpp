/*
 * Answers for an entry's animation name and its time within the run, with an empty name and zero
 * when it has no animation.
 */
#include "engine/anim/TrackEntry.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/SkeletonAnimationData.h"

namespace Engine {

const std::string& TrackEntry::AnimationName() const {
    // Static, so the returned reference stays valid.
    static const std::string none;
    return animation ? animation->name : none;
}

float TrackEntry::AnimationTime() const {
    const float duration = animation ? animation->Duration() : 0.0f;
    if (duration <= 0.0f) return 0.0f;
    if (loop) {
        // With a run of 2 seconds, 5 gives 1, and -0.5 gives 1.5.
        const float t = std::fmod(trackTime, duration);
        return t < 0.0f ? t + duration : t;
    }
    return std::clamp(trackTime, 0.0f, duration);
}

}  // namespace Engine
