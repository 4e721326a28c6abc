/*
 * Plays skeleton animations on numbered tracks, each a linked chain whose head is the current
 * entry and whose followers wait their turn. Update moves time on and promotes followers, and
 * Apply then poses a skeleton from the heads. Changes to the chains only queue Start, Complete and
 * End events; Drain delivers them once the chains are consistent again, so callbacks may call back
 * into this object. Entries taken off a chain are held in a retired list until the next Update.
 */
#include "engine/anim/AnimationState.h"

#include <cmath>

#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/SafeCall.h"
#include "engine/log/Debug.h"

namespace Engine {

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> skeletonData) : data(std::move(skeletonData)) {}

// The tracks are cleared while the old data is still held, because their entries point to
// animations found in it.
void AnimationState::SetData(std::shared_ptr<const SkeletonData> skeletonData) {
    ClearTracks();
    data = std::move(skeletonData);
}

const SkeletonAnimationData* AnimationState::Find(int track, const std::string& animationName,
                                                  const char* operation) const {
    // The range is checked before Make sizes the track list, so a bad index can neither wrap
    // around in the cast to size_t nor grow the list past MAX_TRACKS.
    if (track < 0 || track >= MAX_TRACKS) {
        Debug::LogError(std::string("AnimationState.") + operation + ": track " + std::to_string(track) +
                        " is outside 0.." + std::to_string(MAX_TRACKS - 1));
        return nullptr;
    }
    const SkeletonAnimationData* animation = data ? data->FindAnimation(animationName) : nullptr;
    if (!animation) {
        Debug::LogError(std::string("AnimationState.") + operation + ": animation \"" + animationName +
                        "\" not found in skeleton \"" + (data ? data->name : std::string("(none)")) + "\"");
    }
    return animation;
}

std::shared_ptr<TrackEntry> AnimationState::Make(int track, const SkeletonAnimationData* animation, bool loop) {
    auto entry = std::make_shared<TrackEntry>();
    entry->trackIndex = track;
    entry->animation = animation;
    entry->loop = loop;
    // Growing the list leaves null slots for unused tracks: starting on track 2 of an empty state
    // makes three slots, with 0 and 1 null. It may also move the slots, so callers take their
    // reference to a slot only after this call.
    if (tracks.size() <= static_cast<std::size_t>(track)) tracks.resize(static_cast<std::size_t>(track) + 1);
    return entry;
}

void AnimationState::EndChain(std::shared_ptr<TrackEntry> entry) {
    while (entry) {
        // Queued entries never started: they go without events.
        if (entry->started) Queue(entry, EventType::End);
        // Keeps the entry alive after it leaves the chain, so a pointer handed out by SetAnimation
        // or AddAnimation does not dangle at once. It holds until the next Update clears the list.
        retired.push_back(entry);
        auto next = entry->next;
        entry->next = nullptr;
        entry = std::move(next);
    }
}

TrackEntry* AnimationState::SetAnimation(int track, const std::string& animationName, bool loop) {
    const SkeletonAnimationData* animation = Find(track, animationName, "SetAnimation");
    if (!animation) return nullptr;
    auto entry = Make(track, animation, loop);
    auto& slot = tracks[static_cast<std::size_t>(track)];
    // Drops the running entry and everything queued behind it. The old entry's End is queued
    // before the new one's Start, and callbacks run only at Drain, when the slot already holds the
    // new entry.
    EndChain(std::move(slot));
    slot = entry;
    entry->started = true;
    Queue(entry, EventType::Start);
    Drain();
    return entry.get();
}

TrackEntry* AnimationState::AddAnimation(int track, const std::string& animationName, bool loop, float delay) {
    const SkeletonAnimationData* animation = Find(track, animationName, "AddAnimation");
    if (!animation) return nullptr;
    auto entry = Make(track, animation, loop);
    auto& slot = tracks[static_cast<std::size_t>(track)];
    if (!slot) {
        slot = entry;
        // With nothing to follow, the delay counts from now and a negative one becomes 0. A delay
        // of 0 starts the entry at once, otherwise it sits in the slot unstarted until Update has
        // used up the delay.
        entry->delay = std::max(delay, 0.0f);
        if (entry->delay == 0.0f) {
            entry->started = true;
            Queue(entry, EventType::Start);
            Drain();
        }
        return entry.get();
    }
    TrackEntry* last = slot.get();
    while (last->next) last = last->next.get();
    const float previousRun = last->animation ? last->animation->Duration() : 0.0f;
    // A positive delay counts from the start of the previous entry. Zero or less counts from the
    // end of one run of it: after a 2 second animation, delay -0.5 gives 1.5, an overlap of half a
    // second. The clamp keeps a large negative delay from going below 0.
    entry->delay = delay > 0.0f ? delay : std::max(previousRun + delay, 0.0f);
    last->next = entry;
    return entry.get();
}

// The entry returned may still be waiting for its delay, with started false.
TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks.size()) return nullptr;
    return tracks[static_cast<std::size_t>(track)].get();
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks.size()) return;
    EndChain(std::move(tracks[static_cast<std::size_t>(track)]));
    tracks[static_cast<std::size_t>(track)] = nullptr;
    Drain();
}

void AnimationState::ClearTracks() {
    // Callbacks must not run inside this loop: one that starts an animation on a new track could
    // resize the list being walked. Hence the single Drain after it.
    for (auto& slot : tracks) {
        EndChain(std::move(slot));
        slot = nullptr;
    }
    Drain();
}

// Expects trackTime to be advanced already, with previousTime the value before. For a loop it
// compares whole runs: with duration 2, going from 1.5 to 6.1 moves from run 0 to run 3, so
// completions grows by 3.
void AnimationState::CheckComplete(const std::shared_ptr<TrackEntry>& entry, float previousTime) {
    const float duration = entry->animation ? entry->animation->Duration() : 0.0f;
    if (duration <= 0.0f || !entry->loop) {
        // An animation of no length completes once, like one that does not loop.
        if (entry->completions == 0 && entry->trackTime >= duration) {
            entry->completions = 1;
            Queue(entry, EventType::Complete);
        }
        return;
    }
    const auto runsBefore = static_cast<long long>(std::floor(previousTime / duration));
    const auto runsNow = static_cast<long long>(std::floor(entry->trackTime / duration));
    if (runsNow > runsBefore) {
        entry->completions += static_cast<int>(runsNow - runsBefore);
        Queue(entry, EventType::Complete);  // once per update, however many runs a long step covered
    }
}

void AnimationState::Update(float deltaTime) {
    retired.clear();
    const float step = deltaTime * timeScale;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        std::shared_ptr<TrackEntry> current = tracks[i];
        if (!current) continue;
        float advance = step * current->timeScale;
        if (!current->started) {
            current->delay -= step;
            if (current->delay > 0.0f) continue;
            // Time left over after the delay is played straight away: a delay of 0.5 and a step of
            // 0.7 leave 0.2, which a timeScale of 2 turns into an advance of 0.4. The delay itself
            // runs down without the entry's own timeScale.
            advance = -current->delay * current->timeScale;
            current->delay = 0.0f;
            current->started = true;
            Queue(current, EventType::Start);
        }
        const float before = current->trackTime;
        current->trackTime += advance;
        CheckComplete(current, before);
        // Queued entries start once the current one has played for their delay;
        // the time past that point carries over, so a long step can pass several.
        while (current->next && current->trackTime >= current->next->delay) {
            std::shared_ptr<TrackEntry> next = current->next;
            current->next = nullptr;
            // If the follower's delay is 1.0 and the current entry has reached 1.25, the follower
            // begins at 0.25. Its own follower is then tested against that time on the next pass.
            next->trackTime = current->trackTime - next->delay;
            next->delay = 0.0f;
            next->started = true;
            Queue(current, EventType::End);
            retired.push_back(current);
            tracks[i] = next;
            Queue(next, EventType::Start);
            CheckComplete(next, 0.0f);
            current = next;
        }
    }
    Drain();
}

void AnimationState::Apply(Skeleton& skeleton) const {
    // Starting from the setup pose clears what earlier frames left on the skeleton. Tracks are
    // then applied in rising index order, and entries still waiting for their delay add nothing.
    skeleton.SetToSetupPose();
    for (const auto& entry : tracks)
        if (entry && entry->started && entry->animation) entry->animation->Apply(skeleton, entry->AnimationTime());
}

void AnimationState::Drain() {
    if (draining) return;  // a callback changed the state: its events join the loop below
    draining = true;
    // The size is read again on each pass, so events queued by a callback are delivered in this
    // same loop, after those already waiting.
    for (std::size_t k = 0; k < events.size(); ++k) {
        const Event event = events[k];  // a copy: callbacks may queue more events
        TrackEntry& entry = *event.entry;
        const TrackEntry::Callback* own = nullptr;
        const TrackEntry::Callback* shared = nullptr;
        switch (event.type) {
            case EventType::Start:
                own = &entry.onStart;
                shared = &onStart;
                break;
            case EventType::Complete:
                own = &entry.onComplete;
                shared = &onComplete;
                break;
            case EventType::End:
                own = &entry.onEnd;
                shared = &onEnd;
                break;
        }
        // The entry's own callback runs before the shared one of the state, and either may be
        // unset.
        if (*own) {
            const TrackEntry::Callback call = *own;  // the callback may replace itself
            SafeCall("TrackEntry callback", [&] { call(entry); });
        }
        if (*shared) {
            const TrackEntry::Callback call = *shared;
            SafeCall("AnimationState callback", [&] { call(entry); });
        }
    }
    events.clear();
    draining = false;
}

}  // namespace Engine
