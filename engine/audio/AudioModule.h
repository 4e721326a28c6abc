#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioPlayEvent.h"
#include "engine/core/WorldModule.h"

namespace Engine {

class AudioSource;
class World;

/// Owns the sound device (SDL_mixer) for one World. When the device cannot
/// be opened (no sound card: SDL picks ALSA and opening fails), or the
/// module is headless, nothing is heard but every play is logged with the
/// same state, so tests and the state dump can read what played and how
/// loud. Add it before the first scene loads so sources that play when
/// enabled are logged. One device-backed module per process.
class AudioModule : public WorldModule {
public:
    /// `headless`: never touch a device (tests, servers).
    explicit AudioModule(bool headless = false);
    ~AudioModule() override;
    AudioModule(const AudioModule&) = delete;
    AudioModule& operator=(const AudioModule&) = delete;

    /// Plays reach the speakers.
    bool HasDevice() const;
    bool IsHeadless() const;

    /// The latest MAX_PLAY_LOG plays, oldest first.
    const std::vector<AudioPlayEvent>& PlayLog() const;
    /// Every play since the start or the last ClearPlayLog, including entries dropped from the log.
    std::size_t PlayCount() const;
    void ClearPlayLog();
    /// For the state dump: {"device", "headless", "plays", "log": [events],
    /// "sources": [{"object", "clip", "volume", "mute", "loop", "playing"}]}.
    nlohmann::json Summary(const World& world) const;

    static constexpr std::size_t MAX_PLAY_LOG = 256;

    /// Engine-internal, called by AudioSource.
    void StartPlayback(AudioSource& source);
    void StopPlayback(AudioSource& source);
    void ApplyVolume(AudioSource& source);
    bool IsChannelPlaying(const AudioSource& source) const;
    /// In the background the platform pauses every sound; they resume where they were.
    void SetPaused(bool paused);
    /// Volume (0..1) of the mixer channel the source plays on; -1 when on none.
    float ChannelVolume(const AudioSource& source) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Engine
