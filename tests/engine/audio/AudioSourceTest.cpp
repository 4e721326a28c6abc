/*
 * Tests a source's playing state and the module's play log in worlds without a sound device.
 * Sources are made in code or from scene JSON, and game time alone decides when a clip ends, so
 * the runs are chosen around the clip lengths of 0.25 s and 2 s. The log is the main evidence: it
 * gets an entry for each accepted Play, including muted ones and ones with no clip.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Template.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;
using namespace AudioTestSupport;

namespace {

class AudioSourceTest : public ContentFolder {
protected:
    void SetUp() override {
        ContentFolder::SetUp();
        Write("sounds/click.wav", Wav(22050, 1, 16, 0.25));
        Write("sounds/music.wav", Wav(8000, 2, 16, 2.0));
    }
    // The object is created in the current world, so each test builds its World before calling
    // this.
    AudioSource* MakeSource(const char* name, const char* clipPath) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = AudioClip::LoadAsset(clipPath);
        return s;
    }
};

}  // namespace

TEST_F(AudioSourceTest, HeadlessLogRecordsWhoPlayedWhatHowLoudAndWhen) {
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(true));
    EXPECT_FALSE(audio->HasDevice());
    EXPECT_TRUE(audio->IsHeadless());
    AudioSource* button = MakeSource("audioButton", "sounds/click.wav");
    AudioSource* next = MakeSource("audioNext", "sounds/click.wav");
    button->SetVolume(0.0f);
    next->SetVolume(0.5f);
    button->Play();
    world.RunFor(0.5f);
    next->Play();
    next->SetMute(true);
    // Playing while muted is still a request and gets its own entry, so the log holds three.
    next->Play();

    const auto& log = audio->PlayLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].source, "audioButton");
    EXPECT_EQ(log[0].clip, "sounds/click.wav");
    // The log stores the volume setting, so a source turned down to 0 still appears.
    EXPECT_EQ(log[0].volume, 0.0f);
    EXPECT_EQ(log[0].time, 0.0);
    EXPECT_EQ(log[1].source, "audioNext");
    EXPECT_EQ(log[1].volume, 0.5f);
    EXPECT_NEAR(log[1].time, 0.5, 1e-6);
    // 0.5 s of game time at 60 steps a second is frame 30.
    EXPECT_EQ(log[1].frame, 30u);
    EXPECT_FALSE(log[1].muted);
    EXPECT_TRUE(log[2].muted);
    EXPECT_EQ(log[2].volume, 0.5f);  // the setting is kept while muted
    EXPECT_EQ(next->EffectiveVolume(), 0.0f);
    EXPECT_EQ(audio->PlayCount(), 3u);

    const auto summary = audio->Summary(world);
    EXPECT_EQ(summary["plays"], 3);
    EXPECT_EQ(summary["device"], false);
    ASSERT_EQ(summary["log"].size(), 3u);
    EXPECT_EQ(summary["log"][1]["source"], "audioNext");
    // The two sources are listed in the order they were created, so index 1 is "audioNext".
    ASSERT_EQ(summary["sources"].size(), 2u);
    EXPECT_EQ(summary["sources"][1]["object"], "audioNext");
    EXPECT_EQ(summary["sources"][1]["volume"], 0.5f);
    EXPECT_EQ(summary["sources"][1]["mute"], true);
    // No time has passed since its last Play, and muting does not count as stopping.
    EXPECT_EQ(summary["sources"][1]["playing"], true);

    audio->ClearPlayLog();
    EXPECT_TRUE(audio->PlayLog().empty());
    EXPECT_EQ(audio->PlayCount(), 0u);
}

TEST_F(AudioSourceTest, PlayingStateFollowsTheClipLengthInGameTime) {
    World world;
    world.AddModule(std::make_unique<AudioModule>(true));
    AudioSource* click = MakeSource("click", "sounds/click.wav");  // 0.25 s
    AudioSource* music = MakeSource("music", "sounds/music.wav");
    music->loop = true;
    EXPECT_FALSE(click->IsPlaying());
    click->Play();
    music->Play();
    world.RunFor(0.2f);
    EXPECT_TRUE(click->IsPlaying());
    // The first play would end at 0.25 s. Restarted at 0.2 s, the clip is 0.2 s in when checked at
    // 0.4 s and is over by 0.5 s.
    click->Play();  // from the beginning again
    world.RunFor(0.2f);
    EXPECT_TRUE(click->IsPlaying());
    world.RunFor(0.1f);
    EXPECT_FALSE(click->IsPlaying());
    // Five passes of the 2 s clip; a looping source ends only through Stop here.
    world.RunFor(10.0f);
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(AudioSourceTest, VolumeIsClampedAndHiddenSourcesStopAndRefuseToPlay) {
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(true));
    AudioSource* s = MakeSource("s", "sounds/music.wav");
    // The setter limits the value to the range 0 to 1, so 1.7 reads back as 1 and -0.2 as 0, while
    // 0.3 is kept.
    for (auto [in, out] : {std::pair{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}}) {
        s->SetVolume(in);
        EXPECT_EQ(s->Volume(), out);
    }
    s->Play();
    // Hiding the object stops the source at once, without waiting for a step.
    s->gameObject->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->Play();
    // The refused Play leaves no entry in the play log; it shows up as a message in the general
    // log instead.
    EXPECT_EQ(audio->PlayLog().size(), 1u);
    EXPECT_TRUE(LoggedContaining("\"s\"", "disabled or hidden"));
    AudioSource* empty = GameObject::Create("empty")->AddComponent<AudioSource>();
    empty->Play();  // no clip: the request is logged, nothing plays
    ASSERT_EQ(audio->PlayLog().size(), 2u);
    EXPECT_EQ(audio->PlayLog()[1].clip, "");
    EXPECT_FALSE(empty->IsPlaying());
}

TEST_F(AudioSourceTest, SceneDataSetsTheFieldsAndPlayOnAwakeStartsWhenEnabled) {
    // Comes before Compile, which has to know the "AudioSource" type named in the JSON.
    RegisterAudioTypes();
    World world;
    auto* audio = world.AddModule(std::make_unique<AudioModule>(true));
    std::string error;
    auto tmpl = Template::Compile("manager.json", nlohmann::json::parse(R"({"objects":[{
        "name": "GameManager", "id": "gm",
        "children": [
          {"name": "audioBG", "components": [{"type": "AudioSource", "clip": "sounds/music.wav",
                                               "volume": 0.4, "loop": true, "playOnAwake": true}]},
          {"name": "audioWin", "components": [{"type": "AudioSource", "clip": "sounds/click.wav",
                                                "playOnAwake": false, "mute": true}]},
          {"name": "audioItems", "active": false,
           "components": [{"type": "AudioSource", "clip": "sounds/click.wav"}]}
        ]}]})"),
                                  false, error);
    ASSERT_NE(tmpl, nullptr) << error;
    GameObject* root = tmpl->Instantiate();
    ASSERT_NE(root, nullptr);
    // Just "audioBG" plays on creation: "audioWin" turns playOnAwake off and "audioItems" is
    // inactive.
    ASSERT_EQ(audio->PlayLog().size(), 1u);
    EXPECT_EQ(audio->PlayLog()[0].source, "audioBG");
    EXPECT_FLOAT_EQ(audio->PlayLog()[0].volume, 0.4f);
    EXPECT_TRUE(audio->PlayLog()[0].loop);
    auto* win = root->transform->Find("audioWin")->gameObject->GetComponent<AudioSource>();
    EXPECT_TRUE(win->IsMuted());
    EXPECT_FALSE(win->IsPlaying());
    ASSERT_NE(win->clip, nullptr);
    EXPECT_NEAR(win->clip->Length(), 0.25f, 1e-4f);

    GameObject* items = root->transform->Find("audioItems")->gameObject;
    // "audioItems" does not mention playOnAwake, so its start here also shows that the setting is
    // on by default.
    items->SetActive(true);  // shown later: plays then
    ASSERT_EQ(audio->PlayLog().size(), 2u);
    EXPECT_EQ(audio->PlayLog()[1].source, "audioItems");

    GameObject* copy = GameObject::Instantiate(root);  // a copy carries the settings and plays again
    auto* copiedWin = copy->transform->Find("audioWin")->gameObject->GetComponent<AudioSource>();
    EXPECT_TRUE(copiedWin->IsMuted());
    // The clip is shared between the original and the copy, not loaded again.
    EXPECT_EQ(copiedWin->clip, win->clip);
    // The original's "audioItems" is active by now, so the copy starts both it and "audioBG": 2 +
    // 2 = 4. The copied "audioWin" stays silent.
    EXPECT_EQ(audio->PlayLog().size(), 4u);
}

// The source tracks its own end from game time: a 0.25 s clip is over after 0.3 s even with no
// module to log or sound it.
TEST_F(AudioSourceTest, WithoutAModuleSourcesStillKeepTheirState) {
    World world;
    AudioSource* click = MakeSource("click", "sounds/click.wav");
    click->Play();
    EXPECT_TRUE(click->IsPlaying());
    world.RunFor(0.3f);
    EXPECT_FALSE(click->IsPlaying());
}
