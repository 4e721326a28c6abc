#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"

namespace Engine {

class AudioClip;
class AudioModule;

/// Plays a clip through the World's AudioModule. Without a sound device (or
/// with a headless module) nothing is heard but the same state is kept: the
/// play is logged, and a clip that does not loop stops counting as playing
/// after its length in game time. Without any AudioModule only the playing
/// state is kept.
class AudioSource : public Component {
public:
    static void RegisterType();

    std::shared_ptr<AudioClip> clip;
    /// Read when it starts.
    bool loop = false;
    /// Starts playing whenever the component becomes enabled.
    bool playOnAwake = true;

    /// Starts the clip from its beginning (a playing one restarts).
    void Play();
    void Stop();
    bool IsPlaying() const;

    float Volume() const { return volume; }
    /// 0..1 (clamped); a playing clip changes at once.
    void SetVolume(float value);
    bool IsMuted() const { return mute; }
    /// A muted source keeps playing silently.
    void SetMute(bool value);
    /// What is heard: 0 when muted, else the volume clamped to 0..1.
    float EffectiveVolume() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Engine-internal: where and since when it plays (kept by AudioModule).
    struct Playback {
        bool active = false;
        bool loop = false;
        double startedAt = 0.0;
        double length = 0.0;
        int channel = -1;
        bool onDevice = false;  ///< a mixer channel plays it (else game time tells when it ends)
        std::uint64_t serial = 0;
        AudioModule* module = nullptr;
    };
    Playback& PlaybackState() { return playback; }
    const Playback& PlaybackState() const { return playback; }

private:
    friend void RegisterAudioTypes();

    float volume = 1.0f;
    bool mute = false;
    Playback playback;
};

}  // namespace Engine
