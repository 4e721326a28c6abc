// Erase levels played headless in the real gameplay scene through injected
// touches, on this folder's fixture templates (chapter "HUMAN" here).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/camera/Camera.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/core/LevelManager.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

namespace fs = std::filesystem;

namespace {

// Drives erase levels by placing the brush on chosen pixels of a piece and stepping the world
// after each touch event. Rubbing changes a piece's colours at once, while the release settles the
// result: accepted pieces keep what was erased, decoys are restored, and the win is decided.
class EraseLevelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The base set-up runs first because contentDir is used here. No overwrite option is
        // given, so copy_file throws if the chapter folder already holds a template of the same
        // name.
        const fs::path from = contentDir / "resources" / "erase";
        const fs::path to = contentDir / "resources" / "levelschapterhuman";
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.path().extension() == ".json") fs::copy_file(entry.path(), to / entry.path().filename());
    }

    // Gives null for an unknown name. Most tests use the result directly, so the names must match
    // those in the template.
    ObjectEraser* Piece(const std::string& name) const {
        Engine::GameObject* go = world->Find(name);
        return go ? Engine::ComponentOf<ObjectEraser>(go) : nullptr;
    }
    std::vector<std::string> RegistryNames() const {
        // Keeps the registry's order, which the comparisons depend on. An Eraser must exist before
        // this is called.
        std::vector<std::string> names;
        for (ObjectEraser* piece : Eraser::Instance->objectErasers) names.push_back(Engine::NameOf(piece->gameObject));
        return names;
    }
    /// The finger's screen point that puts the brush on pixel (px, py) of a 200 x 200 piece.
    Engine::Vector2 FingerFor(const ObjectEraser* piece, float px, float py) const {
        // A 200 pixel piece spans 2 units, so subtracting 1 from its centre gives the left or
        // bottom edge, and the added 0.5 aims at the middle of a pixel. For px = 100 the offset is
        // -1 + 1.005 = 0.005. The brush works above the finger, so its offset is taken off y. This
        // holds for pieces that are neither scaled nor rotated.
        const Engine::Vector3 p = piece->transform->Position();
        const Engine::Vector3 s = Engine::Camera::Main()->WorldToScreenPoint(
            {p.x - 1.0f + (px + 0.5f) / 100.0f, p.y - 1.0f + (py + 0.5f) / 100.0f - Eraser::BRUSH_OFFSET, 0});
        const Engine::Vector2 screen{s.x, s.y};
        // A press that lands on a button would not rub, so the helper reports such a point here
        // rather than leaving a puzzling failure later.
        EXPECT_FALSE(Engine::EventSystem::IsPointerOver(screen)) << "a rub over a button";
        return screen;
    }
    void Press(Engine::Vector2 screen) {
        Engine::Input::InjectPointerDown(screen);
        world->Step();
    }
    void MoveTo(Engine::Vector2 screen) {
        Engine::Input::InjectPointerMove(screen);
        world->Step();
    }
    void Release() {
        Engine::Input::InjectPointerUp();
        world->Step();
    }
    /// Two passes across the piece, 80 pixels apart: every pixel goes.
    void RubAway(const ObjectEraser* piece) {
        // The passes run along rows 60 and 140, so the brush must reach 60 pixels to clear the
        // bottom row and 40 to meet itself in the middle. The finger is still down afterwards;
        // callers release it when they want the result settled.
        Press(FingerFor(piece, 2, 60));
        for (float x : {50.0f, 100.0f, 150.0f, 197.0f}) MoveTo(FingerFor(piece, x, 60));
        for (float x : {197.0f, 150.0f, 100.0f, 50.0f, 2.0f}) MoveTo(FingerFor(piece, x, 140));
    }
    static int CountErased(const ObjectEraser* piece) {
        int n = 0;
        // Adds 1 for each pixel equal to the erased colour. A whole 200 x 200 piece therefore
        // gives 40000.
        for (Engine::Color32 c : piece->m_Colors) n += c == ObjectEraser::zeroAlpha;
        return n;
    }
    static bool AnimatorOn(Engine::GameObject* marker) {
        return Engine::ComponentOf<Engine::Animator>(marker)->IsEnabled();
    }
};

TEST_F(EraseLevelTest, RubbingEveryAcceptedPieceWinsAtTheRelease) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Human, 1);
    ASSERT_NE(Eraser::Instance, nullptr);
    EXPECT_TRUE(Shown("modeDelete_Erase"));
    EXPECT_EQ(RegistryNames(), (std::vector<std::string>{"pieceA", "pieceB", "decoy"}));
    ObjectEraser* a = Piece("pieceA");
    ObjectEraser* b = Piece("pieceB");
    ObjectEraser* decoy = Piece("decoy");
    auto* cursor = Engine::ComponentOf<Engine::SpriteRenderer>(gpm.modeDelete_Erase);

    RubAway(a);
    // The cursor sits on the brush, half a unit above the finger.
    const Engine::Vector3 finger = Engine::Camera::Main()->ScreenToWorldPoint(
        {Engine::Input::MousePosition().x, Engine::Input::MousePosition().y, 10});
    EXPECT_NEAR(Engine::TransformOf(gpm.modeDelete_Erase)->Position().x, finger.x, 1e-4);
    EXPECT_NEAR(Engine::TransformOf(gpm.modeDelete_Erase)->Position().y, finger.y + 0.5f, 1e-4);
    EXPECT_TRUE(cursor->IsEnabled());
    // The release hides the cursor and checks the level. pieceA is finished and stays erased, but
    // one whole accepted piece is enough to hold back the win.
    Release();
    EXPECT_FALSE(cursor->IsEnabled());
    EXPECT_EQ(CountErased(a), 200 * 200);
    EXPECT_TRUE(a->Checkdone());
    EXPECT_EQ(gpm.gameState, GameState::Playing);  // pieceB is still whole

    RubAway(decoy);
    Release();
    // The rubbed decoy is complete again after the release, so erasing it neither counts towards
    // the win nor leaves a mark.
    EXPECT_EQ(CountErased(decoy), 0);
    EXPECT_EQ(gpm.gameState, GameState::Playing);

    RubAway(b);
    EXPECT_EQ(gpm.gameState, GameState::Playing);  // the win waits for the release
    Release();
    EXPECT_EQ(gpm.gameState, GameState::Win);
    // The level number has already moved from 1 to 2 by the time the win is visible.
    EXPECT_EQ(gpm.currentLevel, 2);

    // After the win the cursor stays put, but rubbing still erases and decoys still restore.
    const Engine::Vector3 resting = Engine::TransformOf(gpm.modeDelete_Erase)->Position();
    RubAway(decoy);
    EXPECT_GT(CountErased(decoy), 0);
    EXPECT_EQ(Engine::TransformOf(gpm.modeDelete_Erase)->Position().x, resting.x);
    EXPECT_EQ(Engine::TransformOf(gpm.modeDelete_Erase)->Position().y, resting.y);
    Release();
    EXPECT_EQ(CountErased(decoy), 0);
}

TEST_F(EraseLevelTest, AfterTheWinWhatIsLeftOfTheCoversFadesOutAndDecoysStay) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Human, 1);
    ObjectEraser* a = Piece("pieceA");
    ObjectEraser* b = Piece("pieceB");
    ObjectEraser* decoy = Piece("decoy");
    // A first rub of pieceA that does not finish it.
    Press(FingerFor(a, 60, 100));
    // Rubs a single stretch of row 100, so pieceA is left partly erased. It is completed last,
    // which makes its second release the winning one and shows that an unfinished piece can be
    // taken up again.
    MoveTo(FingerFor(a, 140, 100));
    Release();
    RubAway(b);
    Release();
    ASSERT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_FLOAT_EQ(a->spriteRend->color.a, 1.0f) << "nothing fades while the level is played";
    RubAway(a);
    Release();
    ASSERT_EQ(gpm.gameState, GameState::Win);
    // Sampled at 0.2 seconds, when the cover should be partly faded, and again at 0.6, when it
    // should have vanished completely.
    world->RunFor(0.2f);
    EXPECT_LT(a->spriteRend->color.a, 0.8f);
    EXPECT_GT(a->spriteRend->color.a, 0.2f);
    world->RunFor(0.4f);
    EXPECT_FLOAT_EQ(a->spriteRend->color.a, 0.0f);
    EXPECT_FLOAT_EQ(b->spriteRend->color.a, 0.0f);
    EXPECT_FLOAT_EQ(decoy->spriteRend->color.a, 1.0f) << "scenery is not a cover";
}

TEST_F(EraseLevelTest, ReleaseWinsAtOnceOnlyWhenEveryPieceIsAlreadyDone) {
    struct Case {
        Chapter chapter;
        int level;
        bool wins;
    };
    // Two decoys only; one accepted piece left whole.
    for (const Case c : {Case{Chapter::Human, 2, true}, Case{Chapter::Max, 2, false}}) {
        GamePlayManager& gpm = StartGamePlay(c.chapter, c.level);
        // The expected result also picks the expected piece count: the level with two decoys wins,
        // and the one with a single accepted piece does not. With decoys alone there is nothing
        // left to erase, so the first release is enough.
        ASSERT_EQ(Eraser::Instance->objectErasers.size(), c.wins ? 2u : 1u);
        // Both events are injected before a Step, so even a tap this short must be noticed as a
        // release. The finger does not move, so no piece is rubbed away.
        Engine::Input::InjectPointerDown({360, 1000});
        Engine::Input::InjectPointerUp();
        world->Step();
        world->Step();
        EXPECT_EQ(gpm.gameState == GameState::Win, c.wins) << "level " << c.level;
    }
}

TEST_F(EraseLevelTest, TheNextEraseLevelsReportEmptiesTheRegistryBeforeItsPiecesRegister) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Human, 1);
    ASSERT_EQ(Eraser::Instance->objectErasers.size(), 3u);
    // Success is triggered directly because the change of level matters here, not the erasing. The
    // old registry held three pieces and the new one must hold exactly its own two: clearing too
    // late would lose them, and not clearing would keep the old ones.
    gpm.levelManager->ShowSuccess();
    world->RunFor(1.1f);
    Tap("btnNext");
    ASSERT_NE(gpm.levelManager, nullptr);
    EXPECT_EQ(gpm.levelManager->textQuest, "Decoys only");
    EXPECT_EQ(RegistryNames(), (std::vector<std::string>{"decoy1", "decoy2"}));
    EXPECT_EQ(CountLevels(), 1);
}

TEST_F(EraseLevelTest, AHeldFingerHidesTheEraseTutorials) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Human, 1);
    ASSERT_NE(gpm.tutorial_lv7, nullptr);
    ASSERT_NE(gpm.tutorial_lv8, nullptr);
    // The tutorials are switched on by hand, so the test does not depend on which level would show
    // them.
    Engine::SetShown(gpm.tutorial_lv7, true);
    Engine::SetShown(gpm.tutorial_lv8, true);
    world->Step();
    EXPECT_TRUE(Engine::IsActiveSelf(gpm.tutorial_lv7));
    // The finger is not lifted, so the tutorials must disappear while it is held and not wait for
    // a release.
    Press({360, 1000});
    EXPECT_FALSE(Engine::IsActiveSelf(gpm.tutorial_lv7));
    EXPECT_FALSE(Engine::IsActiveSelf(gpm.tutorial_lv8));
}

TEST_F(EraseLevelTest, LevelSevenStartsTheAcceptedPiecesHintAndAReleaseStopsIt) {
    StartGamePlay(Chapter::Human, 7);
    Engine::GameObject* hint = world->Find("hintA");
    Engine::GameObject* decoyHint = world->Find("hintDecoy");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(AnimatorOn(hint));
    EXPECT_FALSE(AnimatorOn(decoyHint));  // decoys never start theirs at set-up
    // A decoy's hint can still be started by an explicit call. This gives the release two running
    // markers to stop, one of each kind, while the press before it must leave the accepted one
    // running.
    Piece("decoy")->showHint();
    EXPECT_TRUE(AnimatorOn(decoyHint));
    Press({360, 1000});
    EXPECT_TRUE(AnimatorOn(hint));
    Release();
    EXPECT_FALSE(AnimatorOn(hint));
    EXPECT_FALSE(AnimatorOn(decoyHint));
}

TEST_F(EraseLevelTest, OtherLevelsLeaveTheHintStopped) {
    StartGamePlay(Chapter::Human, 1);
    EXPECT_FALSE(AnimatorOn(world->Find("hintA")));
}

}  // namespace

TEST_F(EraseLevelTest, RubbingSoundsAsLoudAsTheFingerIsFastAndARubbedDecoyWobblesBackWithAWrongSound) {
    StartGamePlay(Chapter::Human, 1);
    ASSERT_NE(GameManager::Instance, nullptr);
    Engine::AudioSource* rub = GameManager::Instance->audioRub;
    Engine::AudioSource* wrong = GameManager::Instance->audioWrong;
    ASSERT_TRUE(rub && wrong);
    ObjectEraser* a = Piece("pieceA");
    ObjectEraser* decoy = Piece("decoy");

    // Held still on a piece: silent. Slow, then fast strokes: louder the faster.
    Press(FingerFor(a, 40, 100));
    // Moves to the position the finger already has. Contact with a piece without any movement must
    // make no sound.
    MoveTo(FingerFor(a, 40, 100));
    EXPECT_FALSE(rub->IsPlaying());
    auto loudnessAt = [&](float step) {
        // The finger swings between pixel 40 and 40 + step, so each move covers the same distance
        // and stays on the piece. Twelve moves bring it back to 40, where the next call begins. A
        // step of 12 therefore moves six times as far per frame as a step of 2.
        float x = 40;
        for (int i = 0; i < 12; ++i) MoveTo(FingerFor(a, x += (i % 2 ? -step : step), 100));
        return Eraser::Instance->RubLoudness();
    };
    const float slow = loudnessAt(2.0f);
    const float fast = loudnessAt(12.0f);
    EXPECT_GT(slow, 0.0f);
    EXPECT_GT(fast, 2.0f * slow);
    EXPECT_TRUE(rub->IsPlaying());
    // The played volume has to follow the measured loudness, not just be switched on and off.
    EXPECT_NEAR(rub->Volume(), fast, 1e-4f);
    Release();
    EXPECT_FALSE(rub->IsPlaying()) << "the rubbing stops with the finger";
    EXPECT_FALSE(wrong->IsPlaying()) << "an accepted piece rubbed: nothing wrong";

    // The decoy: rubbed, it comes back at the release with a wobble and the sound.
    const Engine::Vector3 rest = decoy->transform->LocalPosition();
    RubAway(decoy);
    Release();
    EXPECT_TRUE(wrong->IsPlaying());
    world->Step();
    EXPECT_NE(decoy->transform->LocalPosition().x, rest.x) << "it shakes its head";
    // Forty more steps give the wobble time to end. The earlier check after a single step catches
    // it while the piece is still off to one side.
    for (int i = 0; i < 40; ++i) world->Step();
    EXPECT_NEAR(decoy->transform->LocalPosition().x, rest.x, 1e-5f) << "and settles where it was";
    EXPECT_NEAR(decoy->transform->LocalPosition().y, rest.y, 1e-5f);

    // A tap elsewhere that never rubbed it: no wobble, no sound.
    wrong->Stop();
    Press(FingerFor(a, 100, 100));
    Release();
    EXPECT_FALSE(wrong->IsPlaying());
}
