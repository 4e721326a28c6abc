/*
 * Tests the audio module when it is asked for a real device, first with a driver that cannot open
 * and then with SDL's silent one. The driver is chosen through an environment variable, so it must
 * be set before the module is created. Playing state and the play log must behave the same with or
 * without a device, while channel volumes exist only with one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;
using namespace AudioTestSupport;

namespace {

// Picks SDL's audio driver for one test and puts the previous choice back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // not survive a change to the environment.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved = old;
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    // A variable that was not set before is removed again, because leaving it empty would not be
    // the same as unset.
    ~AudioDriver() {
        if (saved) ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
        else ::unsetenv("SDL_AUDIODRIVER");
    }
    // A copy would restore the environment a second time, possibly in the middle of another test.
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

private:
    std::optional<std::string> saved;
};

class AudioDeviceTest : public ContentFolder {
protected:
    void SetUp() override {
        ContentFolder::SetUp();
        Write("sounds/tone.wav", Wav(22050, 1, 16, 0.5));
    }
};

}  // namespace

TEST_F(AudioDeviceTest, DeviceThatCannotOpenFallsBackToTheSameStateWithoutSound) {
    // Declared before the world, so it is also destroyed after it, and the choice stays in force
    // for the module's whole life.
    AudioDriver driver("no-such-driver");
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(false));
    EXPECT_FALSE(audio->HasDevice());
    // Having no device is not the same as being headless: sound was asked for here but could not
    // be opened.
    EXPECT_FALSE(audio->IsHeadless());
    EXPECT_TRUE(LoggedContaining("audio device unavailable", "running without sound"));
    auto* s = AddComponentTo<AudioSource>(*world.CreateObject("audioWin"));
    s->clip = AudioClip::LoadAsset("sounds/tone.wav");
    s->SetVolume(0.7f);
    s->Play();
    ASSERT_EQ(audio->PlayLog().size(), 1u);
    EXPECT_FLOAT_EQ(audio->PlayLog()[0].volume, 0.7f);
    // -1 stands for "no channel", which keeps it distinct from a channel at volume 0.
    EXPECT_EQ(audio->ChannelVolume(*s), -1.0f);
    // The tone lasts 0.5 s, so it is checked at 0.45 s and 0.55 s of game time.
    world.RunFor(0.45f);
    EXPECT_TRUE(s->IsPlaying());
    world.RunFor(0.1f);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioDeviceTest, VolumeAndMuteReachAPlayingChannelAtOnce) {
    AudioDriver driver("dummy");  // SDL's silent driver, in real time
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(false));
    if (!audio->HasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    auto* s = AddComponentTo<AudioSource>(*world.CreateObject("audioNext"));
    s->clip = AudioClip::LoadAsset("sounds/tone.wav");
    s->loop = true;  // so it is still playing whatever the machine's speed
    s->SetVolume(0.5f);
    s->Play();
    ASSERT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(audio->ChannelVolume(*s), 0.5f);
    s->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->ChannelVolume(*s), 0.25f);
    s->SetMute(true);
    // Muting silences the channel but keeps the setting, so unmuting brings back 0.25 without
    // another SetVolume.
    EXPECT_EQ(audio->ChannelVolume(*s), 0.0f);
    s->SetMute(false);
    EXPECT_FLOAT_EQ(audio->ChannelVolume(*s), 0.25f);
    EXPECT_NEAR(s->clip->Length(), 0.5f, 1e-3f);  // measured by the decoder too

    auto* other = AddComponentTo<AudioSource>(*world.CreateObject("audioButton"));
    other->clip = s->clip;
    other->Play();  // its own channel: the first keeps its volume
    EXPECT_FLOAT_EQ(audio->ChannelVolume(*s), 0.25f);
    EXPECT_FLOAT_EQ(audio->ChannelVolume(*other), 1.0f);

    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(audio->ChannelVolume(*s), -1.0f);
    // One entry for each Play; volume changes, muting and Stop add none.
    EXPECT_EQ(audio->PlayLog().size(), 2u);
}
