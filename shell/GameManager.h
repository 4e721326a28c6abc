#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "shell/Chapter.h"

namespace Engine {
class AudioSource;
}

/// The long-lived component of the game shell: placed in the first scene
/// only, it survives every scene load, owns the game's audio sources,
/// applies the three player settings and carries the chosen chapter to the
/// gameplay scene. Also the home of every stored key the shell uses.
class GameManager : public Engine::Component {
public:
    static void RegisterType();

    // Stored settings of the game shell (integers; flags are 1 or 0, true only for exactly 1).
    static constexpr std::string_view KEY_SOUND = "mSound";
    static constexpr std::string_view KEY_MUSIC = "mMusic";
    static constexpr std::string_view KEY_VIBRATE = "mVibrate";
    static constexpr std::string_view KEY_LEVEL_PREFIX = "mLevel";
    static constexpr std::string_view KEY_FIRST_LAUNCH = "isFirt";
    /// Volume of the next-level sound after sound was switched off and on again.
    static constexpr float NEXT_VOLUME_AFTER_TOGGLE = 0.5f;
    /// Below this loudness the rubbing loop stops instead of playing inaudibly.
    static constexpr float RUB_SILENT = 0.02f;

    /// "mLevel" + the chapter's name: the next level to play in that chapter.
    static std::string LevelKey(Chapter chapter);

    /// Set when the component is created; cleared when it is destroyed.
    static inline GameManager* Instance = nullptr;

    Engine::AudioSource* audioBG = nullptr;
    Engine::AudioSource* audioButton = nullptr;
    Engine::AudioSource* audioWin = nullptr;
    Engine::AudioSource* audioOutLevel = nullptr;
    Engine::AudioSource* audioAchieved = nullptr;
    Engine::AudioSource* audioNext = nullptr;
    Engine::AudioSource* audioItems = nullptr;
    /// Soft feedback for a stroke that was taken and rejected.
    Engine::AudioSource* audioMiss = nullptr;
    /// A draw point passed by the stroke, a decoy coming back, and the rubbing loop.
    Engine::AudioSource* audioDot = nullptr;
    Engine::AudioSource* audioWrong = nullptr;
    Engine::AudioSource* audioRub = nullptr;
    Chapter currentChapter = Chapter::Max;

    void Awake() override;
    void Start() override;
    /// Rewrites a stored chapter number above count + 1 to count + 1 (runs once, at start).
    static void HealStoredLevels();
    void OnDestroy() override;

    void PlaySoundWin();
    void PLaySoundButton();
    void PlaySoundOutLevel();
    void PlaySoundAchieved();
    void PlaySoundNext();
    void PlaySoundItems();
    void PlaySoundMiss();
    void PlaySoundDot();
    void PlaySoundWrong();
    /// Starts, sets or (at 0) stops the rubbing loop; silent while the sound setting is off.
    void SetRubbing(float loudness);

    void SetupSound();
    void SetupMusic();
    void SetupVibrate();

private:
    /// The sources that follow the sound setting at full or no volume.
    std::array<Engine::AudioSource*, 8> SoundEffects() const;
};
