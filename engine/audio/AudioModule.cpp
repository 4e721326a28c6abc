/*
 * Logs each play and, when a device is open, also hands it to an SDL_mixer channel. The log entry
 * comes first; then the file is decoded or taken from the cache, a channel is found and marked
 * with the play's serial. Later calls to stop, change or query a play check that mark, because a
 * channel is reused once its sound has ended. A play that gets no channel leaves onDevice false,
 * and its source then goes by game time.
 */
#include "engine/audio/AudioModule.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioUnlock.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {
constexpr int FIRST_CHANNELS = 32;
constexpr int MAX_CHANNELS = 128;

// Rounds to the nearest of the mixer's steps 0..128: 0.3 gives 38.4, so 38.
int MixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }
}  // namespace

struct AudioModule::Impl {
    bool headless = false;
    bool device = false;
    std::vector<AudioPlayEvent> log;
    std::size_t total = 0;
    std::unordered_map<std::string, Mix_Chunk*> chunks;  // by file on disk; null: could not be decoded
    std::vector<std::uint64_t> channelOwner;             // serial of the play using each channel
    // Starts at 1, so the 0 kept in channelOwner matches no started play.
    std::uint64_t nextSerial = 1;

    Mix_Chunk* Chunk(AudioClip& clip);
    int FreeChannel();
    // True only while the channel still carries this very play. If play 5 ended on channel 3 and
    // play 9 took the channel over, the source of play 5 no longer matches and cannot halt the
    // newer sound.
    bool Owns(const AudioSource::Playback& p) const {
        return device && p.channel >= 0 && static_cast<std::size_t>(p.channel) < channelOwner.size() &&
               channelOwner[static_cast<std::size_t>(p.channel)] == p.serial;
    }
};

// Keeps failures in the cache as null too, so a broken file is logged once and later plays give up
// at once. The chunks stay owned by Impl until the module's destructor frees them.
Mix_Chunk* AudioModule::Impl::Chunk(AudioClip& clip) {
    const std::string key = clip.File().string();
    if (auto it = chunks.find(key); it != chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
    if (!chunk) {
        Debug::LogError("audio clip \"" + clip.Path() + "\": cannot be decoded (" + Mix_GetError() +
                        "), it plays silently");
    } else {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
            // Mix_LoadWAV converts to the device's format, so the device's spec gives the length:
            // 16-bit stereo has 4 bytes per frame, and 176400 bytes at 44100 Hz last 1 second.
            const int frameBytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
            if (frameBytes > 0)
                clip.SetMeasuredLength(static_cast<float>(chunk->alen) / static_cast<float>(frameBytes) /
                                       static_cast<float>(frequency));
        }
    }
    chunks[key] = chunk;
    return chunk;
}

// Takes the first idle channel, or grows the pool when all are busy: 32 doubles to 64, then 128,
// after which the answer is -1. The old count is the index of the first added channel.
int AudioModule::Impl::FreeChannel() {
    const int count = static_cast<int>(channelOwner.size());
    for (int i = 0; i < count; ++i)
        if (!Mix_Playing(i)) return i;
    if (count >= MAX_CHANNELS) return -1;
    const int grown = Mix_AllocateChannels(std::min(count * 2, MAX_CHANNELS));
    channelOwner.resize(static_cast<std::size_t>(grown), 0);
    return grown > count ? count : -1;
}

AudioModule::AudioModule(bool headless) : impl(std::make_unique<Impl>()) {
    impl->headless = headless;
    if (headless) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("audio device unavailable (") + SDL_GetError() + "): running without sound");
        return;
    }
    Mix_Init(MIX_INIT_OGG);  // WAV needs nothing; without Vorbis an OGG clip logs when first played
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::LogWarning(std::string("audio device unavailable (") + Mix_GetError() + "): running without sound");
        // The destructor returns early without a device, so the subsystem started above has to be
        // shut down here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    impl->device = true;
    AudioUnlock::WhenDeviceOpened();
    impl->channelOwner.assign(static_cast<std::size_t>(Mix_AllocateChannels(FIRST_CHANNELS)), 0);
}

AudioModule::~AudioModule() {
    if (!impl->device) return;
    // Sounds stop before the chunks they read are freed, and the mixer closes last.
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : impl->chunks)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioModule::HasDevice() const { return impl->device; }
bool AudioModule::IsHeadless() const { return impl->headless; }

// Mix_Playing still counts a paused channel as playing, so sources keep reporting that they play
// and FreeChannel does not give their channels away.
void AudioModule::SetPaused(bool paused) {
    if (!impl->device) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}
const std::vector<AudioPlayEvent>& AudioModule::PlayLog() const { return impl->log; }
std::size_t AudioModule::PlayCount() const { return impl->total; }

void AudioModule::ClearPlayLog() {
    impl->log.clear();
    impl->total = 0;
}

// Expects AudioSource::Play to have reset the playback state and set its loop flag. Every early
// return below leaves the play logged but off the device.
void AudioModule::StartPlayback(AudioSource& source) {
    AudioSource::Playback& p = source.PlaybackState();
    p.module = this;
    p.serial = impl->nextSerial++;
    p.channel = -1;
    p.onDevice = false;

    AudioPlayEvent e;
    e.source = NameOf(source.gameObject);
    e.clip = source.clip ? source.clip->Path() : std::string();
    // Mute is logged apart from the volume: a muted source at 0.8 gives 0.8 and muted. NaN and
    // infinity are logged as 0.
    e.volume = std::isfinite(source.Volume()) ? std::clamp(source.Volume(), 0.0f, 1.0f) : 0.0f;
    e.muted = source.IsMuted();
    e.loop = p.loop;
    if (World* world = World::CurrentOrNull()) {
        e.time = world->GameTime();
        e.frame = world->FrameCount();
    }
    impl->log.push_back(std::move(e));
    // After 300 plays the log holds the last 256, while the total says 300.
    if (impl->log.size() > MAX_PLAY_LOG) impl->log.erase(impl->log.begin());
    ++impl->total;

    if (!impl->device || !source.clip || source.clip->IsMissing()) return;
    Mix_Chunk* chunk = impl->Chunk(*source.clip);
    if (!chunk) return;
    // Decoding may just have refined the length; game time needs the new value if no channel is
    // found below.
    p.length = source.clip->Length();
    const int channel = impl->FreeChannel();
    if (channel < 0) {
        Debug::LogWarning("audio: no free mixer channel for \"" + source.clip->Path() + "\"");
        return;
    }
    // The volume is set before the channel starts, so no sample plays at the old one.
    Mix_Volume(channel, MixVolume(source.EffectiveVolume()));
    if (Mix_PlayChannel(channel, chunk, p.loop ? -1 : 0) < 0) {
        Debug::LogWarning("audio: cannot play \"" + source.clip->Path() + "\" (" + Mix_GetError() + ")");
        return;
    }
    impl->channelOwner[static_cast<std::size_t>(channel)] = p.serial;
    p.channel = channel;
    p.onDevice = true;
}

// Halts the channel only if this play still owns it, but forgets the channel number either way.
void AudioModule::StopPlayback(AudioSource& source) {
    AudioSource::Playback& p = source.PlaybackState();
    if (impl->Owns(p)) {
        Mix_HaltChannel(p.channel);
        impl->channelOwner[static_cast<std::size_t>(p.channel)] = 0;
    }
    p.channel = -1;
}

void AudioModule::ApplyVolume(AudioSource& source) {
    const AudioSource::Playback& p = source.PlaybackState();
    if (impl->Owns(p)) Mix_Volume(p.channel, MixVolume(source.EffectiveVolume()));
}

bool AudioModule::IsChannelPlaying(const AudioSource& source) const {
    const AudioSource::Playback& p = source.PlaybackState();
    return impl->Owns(p) && Mix_Playing(p.channel) != 0;
}

float AudioModule::ChannelVolume(const AudioSource& source) const {
    const AudioSource::Playback& p = source.PlaybackState();
    if (!impl->Owns(p)) return -1.0f;
    // Passing -1 reads the volume without changing it. The result has steps of 1/128, so 0.3 reads
    // back as 0.296875.
    return static_cast<float>(Mix_Volume(p.channel, -1)) / MIX_MAX_VOLUME;
}

nlohmann::json AudioModule::Summary(const World& world) const {
    nlohmann::json log = nlohmann::json::array();
    for (const auto& e : impl->log) log.push_back(e.ToJson());
    nlohmann::json sources = nlohmann::json::array();
    for (AudioSource* s : world.FindObjectsOfType<AudioSource>(true)) {
        sources.push_back({{"object", PathOf(s->gameObject)},
                           {"clip", s->clip ? s->clip->Path() : std::string()},
                           {"volume", s->Volume()},
                           {"mute", s->IsMuted()},
                           {"loop", s->loop},
                           {"playing", s->IsPlaying()}});
    }
    return {{"device", impl->device},
            {"headless", impl->headless},
            {"plays", impl->total},
            {"log", std::move(log)},
            {"sources", std::move(sources)}};
}

}  // namespace Engine
