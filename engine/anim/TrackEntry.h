#pragma once
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class SkeletonAnimationData;

/// One animation playing (or queued) on a track of an AnimationState. The
/// pointer that SetAnimation / AddAnimation / GetCurrent give stays valid
/// until the entry has ended and the state has updated once more.
class TrackEntry {
public:
    using Callback = std::function<void(TrackEntry&)>;

    /// Repeats from the start at each end of the animation.
    bool loop = false;
    /// Multiplies the time this entry advances by.
    float timeScale = 1.0f;
    /// Called when the entry becomes current, at each end of a run (every
    /// loop, or once for an entry that does not loop), and when it is replaced or cleared.
    Callback onStart, onComplete, onEnd;

    int TrackIndex() const { return trackIndex; }
    const SkeletonAnimationData* Animation() const { return animation; }
    const std::string& AnimationName() const;
    /// Seconds played, not wrapped.
    float TrackTime() const { return trackTime; }
    /// Seconds into the current run: wrapped for a loop, held at the end otherwise.
    float AnimationTime() const;
    /// Seconds left before a queued entry, or one added to an empty track, starts.
    float Delay() const { return delay; }
    /// At least one run has ended.
    bool IsComplete() const { return completions > 0; }
    int CompletionCount() const { return completions; }
    /// The entry queued to follow this one, or nullptr.
    TrackEntry* Next() const { return next.get(); }

private:
    friend class AnimationState;

    int trackIndex = 0;
    const SkeletonAnimationData* animation = nullptr;
    float trackTime = 0.0f;
    float delay = 0.0f;
    int completions = 0;
    bool started = false;
    std::shared_ptr<TrackEntry> next;
};

}  // namespace Engine
