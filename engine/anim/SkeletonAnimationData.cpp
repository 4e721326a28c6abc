/*
 * Stores the keyed channels of one animation and turns a time into bone values. Apply works from
 * the setup pose and not from the current one, so repeated calls do not add up, and bones without
 * keys are left as they are.
 */
#include "engine/anim/SkeletonAnimationData.h"

#include <algorithm>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonData.h"

namespace Engine {

void SkeletonAnimationData::AddTimeline(Timeline timeline) {
    // Finds the place after the last timeline of the same channel, so equal channels keep the
    // order they were added in.
    const auto at = std::upper_bound(timelines.begin(), timelines.end(), timeline.channel,
                                     [](Channel c, const Timeline& t) { return c < t.channel; });
    timelines.insert(at, std::move(timeline));
}

float SkeletonAnimationData::Duration() const {
    // The field starts at -1, meaning not set; 0 counts as a set duration.
    if (explicitDuration >= 0.0f) return explicitDuration;
    float end = 0.0f;
    for (const auto& t : timelines) end = std::max(end, t.keys.EndTime());
    return end;
}

void SkeletonAnimationData::Apply(Skeleton& skeleton, float time) const {
    auto& bones = skeleton.Bones();
    const auto& setup = skeleton.Data().Bones();
    float v[4] = {0, 0, 0, 0};
    for (const auto& t : timelines) {
        if (t.bone < 0 || static_cast<std::size_t>(t.bone) >= bones.size() || t.keys.Empty()) continue;
        Skeleton::Bone& bone = bones[static_cast<std::size_t>(t.bone)];
        const SkeletonData::BoneData& base = setup[static_cast<std::size_t>(t.bone)];
        t.keys.Sample(time, v);
        const int n = t.keys.Arity();
        switch (t.channel) {
            case Channel::Rotate: bone.rotation = base.rotation + v[0]; break;
            case Channel::Translate:
                bone.x = base.x + v[0];
                bone.y = base.y + v[1];
                break;
            case Channel::Scale:
                bone.scaleX = base.scaleX * v[0];
                // A single value scales both axes: a setup scale of 2 and 3 with a key of 0.5
                // gives 1 and 1.5.
                bone.scaleY = base.scaleY * (n >= 2 ? v[1] : v[0]);
                break;
            case Channel::Color: bone.color = {v[0], v[1], v[2], n == 4 ? v[3] : bone.color.a}; break;
            case Channel::Alpha: bone.color.a = v[0]; break;
        }
    }
}

}  // namespace Engine
