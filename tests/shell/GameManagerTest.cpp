/*
 * Checks sound, music and vibration settings and the chapter choice through GameManager::Instance.
 * The tests start the shell through the fixture, flip settings with the Setup methods, and compare
 * the live audio volumes with the stored keys. A stored value has to be written before StartSplash
 * to shape the starting state.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectInfo.h"
#include "engine/settings/PlayerPrefs.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::PlayerPrefs;

namespace {
class GameManagerTest : public ShellFixture {};

// Leaves out audioNext, which comes back at a different volume, and audioBG, which has its own
// toggle.
void ExpectEffects(const GameManager& gm, float volume) {
    for (auto* source : {gm.audioButton, gm.audioWin, gm.audioOutLevel, gm.audioAchieved, gm.audioItems}) {
        // A failed ASSERT leaves this helper, not the calling test.
        ASSERT_NE(source, nullptr);
        EXPECT_FLOAT_EQ(source->Volume(), volume) << Engine::NameOf(source->gameObject);
    }
}
}  // namespace

TEST_F(GameManagerTest, FreshStartPlaysEverythingAtFullVolumeOnMainLine) {
    StartSplash();
    const GameManager& gm = *GameManager::Instance;
    ExpectEffects(gm, 1.0f);
    EXPECT_FLOAT_EQ(gm.audioNext->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(gm.audioBG->Volume(), 1.0f);
    EXPECT_EQ(gm.currentChapter, Chapter::Max);
    EXPECT_EQ(PlayerPrefs::GetInt(GameManager::KEY_VIBRATE, 1), 1);
}

TEST_F(GameManagerTest, SoundOffAndOnAgainBringsNextSoundBackAtHalfVolume) {
    StartSplash();
    GameManager& gm = *GameManager::Instance;
    gm.SetupSound();
    ExpectEffects(gm, 0.0f);
    EXPECT_FLOAT_EQ(gm.audioNext->Volume(), 0.0f);
    // The fallback of -1 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("mSound", -1), 0);
    gm.SetupSound();
    ExpectEffects(gm, 1.0f);
    EXPECT_FLOAT_EQ(gm.audioNext->Volume(), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("mSound", -1), 1);
}

TEST_F(GameManagerTest, StoredMusicOffStartsSilentUntilToggled) {
    PlayerPrefs::SetInt("mMusic", 0);
    StartSplash();
    GameManager& gm = *GameManager::Instance;
    EXPECT_FLOAT_EQ(gm.audioBG->Volume(), 0.0f);
    gm.SetupMusic();
    EXPECT_FLOAT_EQ(gm.audioBG->Volume(), 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("mMusic", -1), 1);
}

// Just the value 1 means on. The stored 7 and 2 therefore count as off, and one toggle writes 1,
// not 0.
TEST_F(GameManagerTest, TogglesTreatAnyValueButOneAsOff) {
    PlayerPrefs::SetInt("mVibrate", 7);
    PlayerPrefs::SetInt("mSound", 2);
    StartSplash();
    GameManager& gm = *GameManager::Instance;
    EXPECT_FLOAT_EQ(gm.audioNext->Volume(), 0.0f);
    gm.SetupVibrate();
    EXPECT_EQ(PlayerPrefs::GetInt("mVibrate", -1), 1);
    gm.SetupSound();
    EXPECT_EQ(PlayerPrefs::GetInt("mSound", -1), 1);
}

TEST_F(GameManagerTest, ChosenChapterSurvivesTheLoadIntoGamePlay) {
    // The choice is made before the scene loads, so GameManager has to outlive that load.
    GamePlayManager& gpm = StartGamePlay(Chapter::Cheating, 4);
    ASSERT_NE(GameManager::Instance, nullptr);
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Cheating);
    EXPECT_EQ(gpm.currentLevel, 4);
    EXPECT_EQ(gpm.getNameLevel(), "levelschaptercheating");
}
