/*
 * Keeps the playing state of one source and passes the audible part to the World's AudioModule.
 * Play stops the old sound, fills in a new Playback and lets the module log it and find a channel.
 * Volume and mute changes go through the module pointer remembered from that play, so before the
 * first play they only set the fields.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace Engine {

void AudioSource::Play() {
    World* world = World::CurrentOrNull();
    if (!gameObject || IsDestroyed() || !world) return;
    if (!IsActiveAndEnabled()) {
        Debug::LogWarning("AudioSource on \"" + NameOf(gameObject) + "\": cannot play while disabled or hidden");
        return;
    }
    // Must come before the reset: it needs the old channel, serial and module to halt the running
    // sound.
    Stop();
    playback = {};
    playback.active = clip != nullptr;
    playback.loop = loop;
    playback.startedAt = world->GameTime();
    playback.length = clip ? clip->Length() : 0.0;
    if (AudioModule* module = world->GetModule<AudioModule>()) module->StartPlayback(*this);
}

void AudioSource::Stop() {
    if (playback.module) playback.module->StopPlayback(*this);
    playback.active = false;
    playback.channel = -1;
    playback.onDevice = false;
}

// The mixer decides for a play on the device; otherwise a loop lasts until Stop and a single play
// until its length has passed in game time.
bool AudioSource::IsPlaying() const {
    if (!playback.active) return false;
    if (playback.onDevice) return playback.module && playback.module->IsChannelPlaying(*this);
    if (playback.loop) return true;
    World* world = World::CurrentOrNull();
    // The small margin keeps rounding in the summed game time from making a clip last one frame
    // longer.
    return world && world->GameTime() - playback.startedAt < playback.length - 1e-6;
}

void AudioSource::SetVolume(float value) {
    volume = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (playback.module) playback.module->ApplyVolume(*this);
}

void AudioSource::SetMute(bool value) {
    mute = value;
    if (playback.module) playback.module->ApplyVolume(*this);
}

// Checks the range again because the volume field is also registered as scene data, apart from
// SetVolume.
float AudioSource::EffectiveVolume() const {
    if (mute || !std::isfinite(volume)) return 0.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::RegisterType() {
    TypeRegistry::Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

}  // namespace Engine
