#pragma once
#include <cstddef>

class LevelHost;
class LevelManager;

/// A mode's own part of a level: its template fields and play state. Each
/// mode's folder defines its part, registers the part's fields on
/// LevelManager and reaches it with LevelManager::State; a level makes a part
/// on first use (a template that sets one of its fields, a copy, a tool).
class ModeState {
public:
    ModeState() = default;
    virtual ~ModeState() = default;
    ModeState(const ModeState&) = delete;
    ModeState& operator=(const ModeState&) = delete;

    /// Success sequence, right after the level's own remove list is hidden.
    virtual void HideOnSuccess() {}
    /// Success sequence, after the success objects are shown: the tick (and
    /// a tool) moved to the part's spot.
    virtual void PlaceSuccess(LevelManager& /*level*/, LevelHost& /*host*/) {}

    /// A new slot for a kind of part. Kinds take slots in the order they are
    /// first asked for, their registration, and the success steps run in it.
    static std::size_t NextSlot();
};
