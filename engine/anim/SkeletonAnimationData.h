#pragma once
#include <string>
#include <vector>

#include "engine/anim/KeyframeTrack.h"

namespace Engine {

class Skeleton;

/// One named animation of a skeleton: keyed channels per bone. Rotation and
/// translation keys are offsets from the bone's setup pose, scale keys
/// multiply it, colour and alpha keys replace the attachment's tint.
class SkeletonAnimationData {
public:
    enum class Channel { Rotate, Translate, Scale, Color, Alpha };
    struct Timeline {
        int bone = 0;
        Channel channel = Channel::Rotate;
        KeyframeTrack keys;
    };

    std::string name;

    /// Timelines apply in channel order (colour before alpha), whatever order they were added in.
    void AddTimeline(Timeline timeline);
    const std::vector<Timeline>& Timelines() const { return timelines; }
    /// Seconds of one run: the file's "duration", else the last key's time.
    float Duration() const;
    void SetDuration(float seconds) { explicitDuration = seconds; }

    /// Poses the keyed bones of `skeleton` at `time` (seconds into one run).
    void Apply(Skeleton& skeleton, float time) const;

private:
    std::vector<Timeline> timelines;
    float explicitDuration = -1.0f;
};

}  // namespace Engine
