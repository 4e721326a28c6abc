/*
 * Tests how a clip is loaded and measured, using sound files generated in memory and written to a
 * content folder. Good files must give the length their header implies and log nothing. Bad or
 * absent ones must still give a usable clip with an assumed length, which a source can then play
 * in a headless world.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;
using namespace AudioTestSupport;

namespace {
class AudioClipTest : public ContentFolder {};
}  // namespace

TEST_F(AudioClipTest, LengthComesFromTheFileHeader) {
    struct Case {
        const char* name;
        Bytes bytes;
        float seconds;
    };
    // The Opus row counts samples at 48 kHz after its 312 samples of pre-skip: (48312 - 312) /
    // 48000 = 1 s, so the 44100 beside it plays no part. The Vorbis row divides by its own rate:
    // 44100 / 22050 = 2 s.
    const Case cases[] = {
        {"mono16.wav", Wav(44100, 1, 16, 0.25), 0.25f},
        {"stereo8-list.wav", Wav(22050, 2, 8, 1.5, true), 1.5f},
        {"streamed.wav", Wav(8000, 1, 16, 0.75, false, true), 0.75f},
        {"vorbis.ogg", Ogg(false, 22050, 44100), 2.0f},
        {"opus.ogg", Ogg(true, 44100, 48000 + 312, 312), 1.0f},
        {"named-wrong.ogg", Wav(16000, 1, 16, 0.5), 0.5f},  // the content decides, not the extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(std::string("sounds/") + c.name, c.bytes);
        auto clip = AudioClip::LoadAsset(std::string("sounds/") + c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->IsMissing());
        EXPECT_TRUE(clip->LengthKnown());
        EXPECT_NEAR(clip->Length(), c.seconds, 1e-4f);
        EXPECT_EQ(clip->Path(), std::string("sounds/") + c.name);
    }
    EXPECT_TRUE(AudioTestSupport::Logged().empty());
}

TEST_F(AudioClipTest, MissingOrBrokenFilesGiveASilentOneSecondClipAndALogLine) {
    Bytes truncated = Wav(44100, 1, 16, 0.5);
    // Thirty bytes end inside the usual 44-byte WAV header, so no length can be worked out.
    truncated.resize(30);
    Write("sounds/truncated.wav", truncated);
    Write("sounds/noise.wav", Bytes{'M', 'T', 'h', 'd', 1, 2, 3, 4, 5, 6});
    Write("sounds/empty.ogg", Bytes{});
    struct Case {
        const char* path;
        bool missing;
    };
    // "Missing" is kept apart from "unreadable": a file that exists but cannot be parsed is not
    // missing. A path leading out of the content folder is reported as missing.
    for (const Case c :
         {Case{"sounds/nope.wav", true}, Case{"sounds/truncated.wav", false}, Case{"sounds/noise.wav", false},
          Case{"sounds/empty.ogg", false}, Case{"../outside.wav", true}}) {
        SCOPED_TRACE(c.path);
        // Cleared for each case so that the log line must come from this load.
        AudioTestSupport::Logged().clear();
        auto clip = AudioClip::LoadAsset(c.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->IsMissing(), c.missing);
        EXPECT_FALSE(clip->LengthKnown());
        EXPECT_EQ(clip->Length(), AudioClip::DEFAULT_LENGTH);
        EXPECT_TRUE(LoggedContaining(c.path));
    }
}

TEST_F(AudioClipTest, MissingClipStillPlaysInTheLogForItsAssumedLength) {
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(true));
    auto* source = AddComponentTo<AudioSource>(*World::Current().CreateObject("audioWin"));
    source->clip = AudioClip::LoadAsset("sounds/not_made.wav");
    EXPECT_TRUE(LoggedContaining("sounds/not_made.wav", "not found"));
    source->Play();
    ASSERT_EQ(audio->PlayLog().size(), 1u);
    EXPECT_EQ(audio->PlayLog()[0].clip, "sounds/not_made.wav");
    // The two runs bracket the assumed second: still playing at 0.95 s, finished at 1.05 s.
    world.RunFor(0.95f);
    EXPECT_TRUE(source->IsPlaying());
    world.RunFor(0.1f);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioClipTest, OneFileIsOneSharedClip) {
    Write("sounds/a.wav", Wav(11025, 1, 16, 0.1));
    auto first = AudioClip::LoadAsset("sounds/a.wav");
    auto second = AudioClip::LoadAsset("sounds/a.wav");
    // Compares pointers, so two loads of one path must share a single object.
    EXPECT_EQ(first, second);
}
