/*
 * Keeps the shell's sounds in line with the stored settings: Start turns the stored flags into
 * volumes, and the toggles change volume and flag together, so no reload is needed. Switching
 * sound off mutes by volume, so the PlaySound methods play without asking the setting. The rubbing
 * loop works differently: it reads the setting on each call and is really stopped. Other scenes
 * reach the component through Instance, which is null before the first scene has created it.
 */
#include "shell/GameManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "shell/ChapterTable.h"

using Engine::AudioSource;
using Engine::PlayerPrefs;

namespace {
// A source left unset in the scene is skipped silently, as in SetVolume.
void Play(AudioSource* source) {
    if (source) source->Play();
}
void SetVolume(AudioSource* source, float volume) {
    if (source) source->SetVolume(volume);
}
}  // namespace

// Chapter::Human gives "mLevelHuman".
std::string GameManager::LevelKey(Chapter chapter) {
    return std::string(KEY_LEVEL_PREFIX) + std::string(Engine::EnumName(chapter));
}

void GameManager::Awake() {
    // No check for an earlier instance: the first scene is loaded once per run.
    Instance = this;
    Engine::World::Current().DontDestroyOnLoad(gameObject);
}

void GameManager::Start() {
    currentChapter = Chapter::Max;
    // Brings stored progress into range before it is read again; it has no bearing on the volumes
    // below.
    HealStoredLevels();
    const int sound = PlayerPrefs::GetInt(KEY_SOUND, 1);
    for (AudioSource* source : SoundEffects()) SetVolume(source, static_cast<float>(sound));
    // Anything but exactly 1 mutes this source. With sound on it starts at full volume, so the
    // half volume left by a toggle lasts until the next run.
    SetVolume(audioNext, sound == 1 ? 1.0f : 0.0f);
    SetVolume(audioBG, static_cast<float>(PlayerPrefs::GetInt(KEY_MUSIC, 1)));
}

void GameManager::HealStoredLevels() {
    // A finished chapter stores count + 1. Anything above that was written by
    // the old skip-then-win fault; bring it back so the chapter's tick returns.
    for (const Chapter chapter : {Chapter::Cheating, Chapter::Human, Chapter::Circle, Chapter::Around, Chapter::Max}) {
        // With 50 levels Cheating may store at most 51: 53 becomes 51, while 51 and 30 stay. A
        // missing key is skipped, so a chapter not yet begun does not gain an entry.
        const std::string key = LevelKey(chapter);
        if (!PlayerPrefs::HasKey(key)) continue;
        const int finished = ChapterTable::Of(chapter).levelCount + 1;
        const int stored = PlayerPrefs::GetInt(key, 0);
        if (stored <= finished) continue;
        Engine::Debug::LogWarning("stored " + key + " = " + std::to_string(stored) +
                                  " is past the chapter's end; healed to " + std::to_string(finished));
        PlayerPrefs::SetInt(key, finished);
    }
}

// The test keeps a newer instance registered if an older one is destroyed after it.
void GameManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void GameManager::PlaySoundWin() { Play(audioWin); }
void GameManager::PLaySoundButton() { Play(audioButton); }
void GameManager::PlaySoundOutLevel() { Play(audioOutLevel); }
void GameManager::PlaySoundAchieved() { Play(audioAchieved); }
void GameManager::PlaySoundNext() { Play(audioNext); }
void GameManager::PlaySoundItems() { Play(audioItems); }
void GameManager::PlaySoundMiss() { Play(audioMiss); }
void GameManager::PlaySoundDot() { Play(audioDot); }
void GameManager::PlaySoundWrong() { Play(audioWrong); }

// Meant to be called again and again during a stroke: the IsPlaying tests keep a running loop from
// restarting, and only its volume follows the loudness. Exactly 0.02 already counts as silent.
// Sound switched off in mid-stroke takes effect at the next call.
void GameManager::SetRubbing(float loudness) {
    if (!audioRub) return;
    const bool heard = loudness > RUB_SILENT && PlayerPrefs::GetInt(KEY_SOUND, 1) == 1;
    if (!heard) {
        if (audioRub->IsPlaying()) audioRub->Stop();
        return;
    }
    audioRub->SetVolume(loudness);
    if (!audioRub->IsPlaying()) audioRub->Play();
}

// A missing flag counts as on and any value other than 1 as off, so the first toggle of a new
// player mutes. The rubbing loop needs no line here, as SetRubbing checks the flag itself.
void GameManager::SetupSound() {
    if (PlayerPrefs::GetInt(KEY_SOUND, 1) == 1) {
        for (AudioSource* source : SoundEffects()) SetVolume(source, 0.0f);
        SetVolume(audioNext, 0.0f);
        PlayerPrefs::SetInt(KEY_SOUND, 0);
    } else {
        for (AudioSource* source : SoundEffects()) SetVolume(source, 1.0f);
        // Deliberately not 1.0: the next sound comes back at half volume.
        SetVolume(audioNext, NEXT_VOLUME_AFTER_TOGGLE);
        PlayerPrefs::SetInt(KEY_SOUND, 1);
    }
}

// Only the volume changes; the background source is neither stopped nor started here.
void GameManager::SetupMusic() {
    if (PlayerPrefs::GetInt(KEY_MUSIC, 1) == 1) {
        SetVolume(audioBG, 0.0f);
        PlayerPrefs::SetInt(KEY_MUSIC, 0);
    } else {
        SetVolume(audioBG, 1.0f);
        PlayerPrefs::SetInt(KEY_MUSIC, 1);
    }
}

void GameManager::SetupVibrate() {
    // Read when a level is won; nothing changes at once.
    PlayerPrefs::SetInt(KEY_VIBRATE, PlayerPrefs::GetInt(KEY_VIBRATE, 1) == 1 ? 0 : 1);
}

// Leaves out audioNext, audioBG and audioRub, which have their own volume rules. A new effect must
// be added here, and the array size raised, or the sound setting will not reach it.
std::array<AudioSource*, 8> GameManager::SoundEffects() const {
    return {audioButton, audioWin, audioOutLevel, audioAchieved, audioItems, audioMiss, audioDot, audioWrong};
}

// The dot, wrong and rubbing calls are not registered by name; GamePlayManager calls them
// directly.
void GameManager::RegisterType() {
    Engine::TypeRegistry::Register<GameManager>("GameManager")
        .Field("audioBG", &GameManager::audioBG)
        .Field("audioButton", &GameManager::audioButton)
        .Field("audioWin", &GameManager::audioWin)
        .Field("audioOutLevel", &GameManager::audioOutLevel)
        .Field("audioAchieved", &GameManager::audioAchieved)
        .Field("audioNext", &GameManager::audioNext)
        .Field("audioItems", &GameManager::audioItems)
        .Field("audioMiss", &GameManager::audioMiss)
        .Field("audioDot", &GameManager::audioDot)
        .Field("audioWrong", &GameManager::audioWrong)
        .Field("audioRub", &GameManager::audioRub)
        .Method("PlaySoundWin", &GameManager::PlaySoundWin)
        .Method("PLaySoundButton", &GameManager::PLaySoundButton)
        .Method("PlaySoundOutLevel", &GameManager::PlaySoundOutLevel)
        .Method("PlaySoundMiss", &GameManager::PlaySoundMiss)
        .Method("PlaySoundAchieved", &GameManager::PlaySoundAchieved)
        .Method("PlaySoundNext", &GameManager::PlaySoundNext)
        .Method("PlaySoundItems", &GameManager::PlaySoundItems)
        .Method("SetupSound", &GameManager::SetupSound)
        .Method("SetupMusic", &GameManager::SetupMusic)
        .Method("SetupVibrate", &GameManager::SetupVibrate);
}
