#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/TrackEntry.h"

namespace Engine {

class Skeleton;
class SkeletonData;

/// Plays skeleton animations by name on numbered tracks. Each update moves
/// the current entry of every track on, fires its events, and starts the
/// next queued entry when its delay is reached; Apply poses a skeleton from
/// its setup pose with track 0 first, so a higher track overrides the bones
/// it keys. Animations switch at once (no cross-fade).
///
/// Events (entry callbacks first, then the state's) run after the state has
/// changed, so a callback may set or clear animations, including its own track.
class AnimationState {
public:
    static constexpr int MAX_TRACKS = 16;

    /// Multiplies the time of every track.
    float timeScale = 1.0f;
    /// Called for every entry, after the entry's own callback.
    TrackEntry::Callback onStart, onComplete, onEnd;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data = nullptr);

    /// Clears every track (their entries end) and looks animations up in `data` from now on.
    void SetData(std::shared_ptr<const SkeletonData> data);
    const SkeletonData* Data() const { return data.get(); }

    /// Plays the named animation on `track` from its start, replacing the
    /// current entry and dropping the queued ones. An unknown name (or a
    /// track outside 0..MAX_TRACKS-1) logs, leaves the track as it was and gives nullptr.
    TrackEntry* SetAnimation(int track, const std::string& animationName, bool loop);
    /// Queues the named animation after the track's last entry. `delay` > 0:
    /// seconds after that entry starts; `delay` <= 0: after one run of it,
    /// plus `delay`. On an empty track it starts after `delay` (at once for <= 0).
    TrackEntry* AddAnimation(int track, const std::string& animationName, bool loop, float delay);
    /// The entry playing (or waiting for its delay) on `track`, or nullptr.
    TrackEntry* GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();

    void Update(float deltaTime);
    void Apply(Skeleton& skeleton) const;

private:
    enum class EventType { Start, Complete, End };
    struct Event {
        std::shared_ptr<TrackEntry> entry;
        EventType type;
    };

    const SkeletonAnimationData* Find(int track, const std::string& animationName, const char* operation) const;
    std::shared_ptr<TrackEntry> Make(int track, const SkeletonAnimationData* animation, bool loop);
    void CheckComplete(const std::shared_ptr<TrackEntry>& entry, float previousTime);
    void EndChain(std::shared_ptr<TrackEntry> entry);
    void Queue(const std::shared_ptr<TrackEntry>& entry, EventType type) { events.push_back({entry, type}); }
    void Drain();

    std::shared_ptr<const SkeletonData> data;
    std::vector<std::shared_ptr<TrackEntry>> tracks;
    std::vector<std::shared_ptr<TrackEntry>> retired;  // ended entries, kept until the next update
    std::vector<Event> events;
    bool draining = false;
};

}  // namespace Engine
