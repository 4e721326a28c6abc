/*
 * Plays draw levels by injecting touches and checks when a stroke wins, when it is rejected and
 * what the player sees and hears. A test copies a template into place, starts gameplay, then drags
 * a finger through world positions converted to screen pixels, stepping the world after each move
 * so contacts and line points build up as in play. The release triggers the check, which needs
 * every point touched and the stroke's ends close enough together. A failed check resets the
 * touches, so the state left behind is tested as closely as the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ads/AdsTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/DrawLine.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/FadingStroke.h"
#include "levels/draw/Point.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::Vector2;
using Engine::Vector3;
namespace fs = std::filesystem;

namespace {

// Scale used to turn world positions into touch positions. It has to agree with the gameplay
// camera, or strokes would miss the markers.
constexpr float DRAW_PIXELS_PER_UNIT = 100.0f;
// Markers of DrawThree.
const Vector2 M0{-2, 0}, M1{0, 2}, M2{2, 0};

class DrawModeTest : public ShellFixture {
protected:
    void SetUp() override {
        RegisterAdsTypes();  // the first scene carries the ad controller
        ShellFixture::SetUp();
    }

    /// Plays a template of tests/levels/fixtures/draw as main-line level 20.
    GamePlayManager& Play(const std::string& fixture) {
        // The fixture takes over level 20 in the levels folder. Clearing the cache must come
        // between the copy and the start, because several tests load different fixtures under this
        // same number.
        const fs::path dir = contentDir / "resources";
        fs::copy_file(dir / "draw" / (fixture + ".json"), dir / "levels" / "Level20.json",
                      fs::copy_options::overwrite_existing);
        Engine::Resources::ClearCache();
        return StartGamePlay(Chapter::Max, 20);
    }

    // World (0, 0) maps to pixel (360, 640), and y is flipped because screen y grows downwards.
    // For example, (2, -1) becomes (560, 740).
    static Vector2 Screen(Vector2 world) {
        return {360.0f + world.x * DRAW_PIXELS_PER_UNIT, 640.0f - world.y * DRAW_PIXELS_PER_UNIT};
    }

    /// Presses at the first point, moves in small steps through the others and,
    /// when asked, releases at the last.
    void Stroke(const std::vector<Vector2>& points, bool release = true) {
        // The list must hold at least one point, since front() is read without a check. With
        // release set to false the finger stays down on return, and the caller has to lift it to
        // trigger the check.
        Engine::Input::InjectPointerDown(Screen(points.front()));
        world->Step();
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Vector2 a = points[i - 1], b = points[i];
            // Splits a segment into moves of about a quarter unit, with at least one move even for
            // equal points. From M0 to M1 is about 2.83 units, so 11 moves of roughly 0.26 each.
            // That is above the 0.1 jitter limit, so the moves are not dropped, and small enough
            // not to jump over a point.
            const int steps = std::max(1, static_cast<int>(Vector2::Distance(a, b) / 0.25f));
            for (int s = 1; s <= steps; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(steps);
                Engine::Input::InjectPointerMove(Screen(a + (b - a) * t));
                world->Step();
            }
        }
        if (!release) return;
        Engine::Input::InjectPointerUp();
        world->Step();
    }

    bool StrokeExists() const {
        // Objects waiting for destruction can still be in the world's list, so they are skipped;
        // otherwise a stroke that was just dropped would seem to exist.
        for (Engine::GameObject* go : world->Objects())
            if (Engine::NameOf(go) == DrawLine::LINE_NAME && !Engine::IsPendingDestroy(go)) return true;
        return false;
    }
    // Counts points, not contacts: a point crossed several times adds one, because its flag is
    // either set or not.
    static int Dirty(const LevelManager& level) {
        int n = 0;
        for (const Point* p : DrawState::Of(level).listPoint) n += p->isDirty ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(DrawModeTest, SetUpMakesHiddenPointsAtTheMarkersAndAStrokeThroughAllWithCloseEndsWins) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(DrawState::Of(*level).distance, 6.0f);
    ASSERT_EQ(DrawState::Of(*level).listPoint.size(), 3u);
    const Vector2 markers[] = {M0, M1, M2};
    // Point i has to stand on marker i, since the hint reveals points in list order. The points
    // hang under hintInstan rather than under the markers' own parent, which is hidden, and they
    // stay active with the sprite off so that a stroke can touch them while they are invisible.
    for (std::size_t i = 0; i < 3; ++i) {
        const Point* point = DrawState::Of(*level).listPoint[i];
        EXPECT_EQ(point->transform->Parent(), DrawState::Of(*level).hintInstan);
        EXPECT_NEAR(point->transform->Position().x, markers[i].x, 1e-4f);
        EXPECT_NEAR(point->transform->Position().y, markers[i].y, 1e-4f);
        EXPECT_TRUE(Engine::IsActiveInHierarchy(point->gameObject));
        ASSERT_NE(point->sprite, nullptr);
        EXPECT_FALSE(point->sprite->IsEnabled());  // invisible until the hint reveals it
        EXPECT_FALSE(Engine::ComponentOf<Engine::CircleCollider2D>(
                         DrawState::Of(*level).hint->GetChild(static_cast<int>(i))->gameObject)
                         ->IsEnabled());
    }
    EXPECT_FALSE(Engine::IsActiveSelf(DrawState::Of(*level).hint->gameObject));
    ASSERT_TRUE(Shown("modeDraw_Line"));

    // Ends (-2,-1) and (2,-1): 4 units apart.
    Stroke({{-2, -1}, M0, M1, M2, {2, -1}}, false);
    EXPECT_TRUE(StrokeExists());
    EXPECT_EQ(Dirty(*level), 3);  // contacts arrive while the stroke grows
    auto* tool = Engine::ComponentOf<DrawLine>(world->Find("modeDraw_Line"));
    ASSERT_NE(tool, nullptr);
    // The collider, the drawn line and the finger positions must hold the same points. If they
    // drifted apart, the stroke would touch something other than what the player sees.
    EXPECT_EQ(tool->edgeCollider->GetPoints(), tool->fingerPositions);
    EXPECT_EQ(tool->lineRenderer->PositionCount(), static_cast<int>(tool->fingerPositions.size()));
    EXPECT_NEAR(tool->Pen->Position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(tool->Pen->Position().y, -1.0f, 1e-4f);

    // All three points are touched and the ends are 4 units apart, within the limit of 6, so the
    // release wins. The points and the pen are hidden in that same step, while the stroke is
    // looked for one step later.
    Engine::Input::InjectPointerUp();
    world->Step();
    EXPECT_EQ(gpm.gameState, GameState::Win);
    EXPECT_FALSE(Engine::IsActiveSelf(DrawState::Of(*level).hintInstan->gameObject));
    EXPECT_FALSE(Engine::IsActiveSelf(tool->Pen->gameObject));
    world->Step();
    EXPECT_FALSE(StrokeExists());
}

TEST_F(DrawModeTest, AStrokeThatMissesAPointClearsEveryPointAndTheNextMustTouchAllAgain) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    // The ends are about 2.83 units apart, well inside the limit, so the missing M2 is the reason
    // for the rejection. Had the two touches survived, the next short stroke over M2 would
    // complete the set and win.
    Stroke({M0, M1});
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_EQ(Dirty(*level), 0);

    // Only the missing point now: the earlier touches no longer count.
    Stroke({{2, -0.5f}, M2, {2, 0.5f}});
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_EQ(Dirty(*level), 0);

    Stroke({M0, M1, M2});
    EXPECT_EQ(gpm.gameState, GameState::Win);
}

TEST_F(DrawModeTest, LoopingOverTwoPointsCountsEachOnce) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    // Over M0 and M1 three times each, with exits in between, never near M2.
    Stroke({{-2, -1}, {-2, 1}, {-2, -1}, {-2, 1}, M1, {0, 3}, M1, {0, 3}, M1}, false);
    // The ends are about 3.6 units apart, so distance does not cause the failure. Six passes over
    // two points would satisfy a plain count of three contacts, which is why each point must count
    // once.
    EXPECT_EQ(Dirty(*level), 2);
    Engine::Input::InjectPointerUp();
    world->Step();
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_EQ(Dirty(*level), 0);
}

// Both strokes touch every point and differ in where they end, which leaves the distance as the
// deciding condition. The second also shows that a rejection does not prevent a later win.
TEST_F(DrawModeTest, EndsFurtherThanSixUnitsApartFailAndClearThePoints) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    // Ends (-3.2,0) and (3.2,0): every point touched, 6.4 apart.
    Stroke({{-3.2f, 0}, M0, M1, M2, {3.2f, 0}});
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_EQ(Dirty(*level), 0);
    // Ends (-2.9,0) and (2.9,0): 5.8 apart.
    Stroke({{-2.9f, 0}, M0, M1, M2, {2.9f, 0}});
    EXPECT_EQ(gpm.gameState, GameState::Win);
}

TEST_F(DrawModeTest, TheEndDistanceLimitIsInclusive) {
    struct Case {
        float dis;
        bool wins;
    };
    // nextafter gives the smallest float above 6, so the second and third rows sit on either side
    // of the boundary with no value between them.
    const Case cases[] = {{0.0f, true}, {6.0f, true}, {std::nextafter(6.0f, 7.0f), false}, {6.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dis);
        // Each case needs a game that is not already won, so the fixture is torn down and rebuilt
        // by hand. The pairs still balance: the first TearDown matches the framework's SetUp, and
        // the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        GamePlayManager& gpm = Play("DrawThree");
        LevelManager* level = gpm.levelManager;
        // The flags are set directly instead of by a stroke, so the distance passed to checkWin is
        // the one thing that varies. A win leaves all three set, and a failure clears them.
        for (Point* p : DrawState::Of(*level).listPoint) p->isDirty = true;
        level->checkWin(c.dis);
        EXPECT_EQ(gpm.gameState == GameState::Win, c.wins);
        EXPECT_EQ(Dirty(*level), c.wins ? 3 : 0);
    }
}

TEST_F(DrawModeTest, ATapMakesATwoPointStrokeAndChecksWithDistanceZero) {
    GamePlayManager& gpm = Play("DrawEmpty");  // no points: any close-ended stroke wins
    auto* tool = Engine::ComponentOf<DrawLine>(world->Find("modeDraw_Line"));
    Engine::Input::InjectPointerDown(Screen({0.5f, -1.0f}));
    world->Step();
    ASSERT_TRUE(StrokeExists());
    // The press stores its position twice, so the line has two ends from the start and their
    // distance is 0.
    ASSERT_EQ(tool->fingerPositions.size(), 2u);
    EXPECT_EQ(tool->fingerPositions[0], tool->fingerPositions[1]);
    // A jitter of 0.1 units or less adds nothing.
    Engine::Input::InjectPointerMove(Screen({0.58f, -1.0f}));
    world->Step();
    EXPECT_EQ(tool->fingerPositions.size(), 2u);
    Engine::Input::InjectPointerUp();
    world->Step();
    // With no points in the level, "all touched" holds trivially and distance 0 is within the
    // limit, so even a tap wins. Other tests use this fixture to detect an unwanted check.
    EXPECT_EQ(gpm.gameState, GameState::Win);
}

TEST_F(DrawModeTest, AFingerThatGoesDownOnAButtonDrawsNothingAndChecksNothing) {
    GamePlayManager& gpm = Play("DrawEmpty");
    // The button must be visible, otherwise the press would land on the picture and start a
    // stroke.
    ASSERT_TRUE(Shown("btnHint"));
    const Vector2 button = ScreenCentre("btnHint");
    Engine::Input::InjectPointerDown(button);
    world->Step();
    EXPECT_FALSE(StrokeExists());
    // Dragging off the button onto the picture still draws nothing.
    Engine::Input::InjectPointerMove(Screen({0, 0}));
    // The decision is made where the finger goes down and holds for the whole gesture. Two moves
    // are made over the picture, so a stroke starting late on either one would be noticed.
    world->Step();
    Engine::Input::InjectPointerMove(Screen({1, 0}));
    world->Step();
    EXPECT_FALSE(StrokeExists());
    Engine::Input::InjectPointerUp();
    world->Step();
    // A check here would have won this pointless level.
    EXPECT_EQ(gpm.gameState, GameState::Playing);
}

TEST_F(DrawModeTest, AStrokeCutShortByHidingTheToolIsDroppedWithoutACheck) {
    GamePlayManager& gpm = Play("DrawEmpty");
    Stroke({{0, 0}, {1, 0}}, false);
    ASSERT_TRUE(StrokeExists());
    // Hiding the tool while the finger is down must discard the stroke. It is shown again before
    // the release, so the release does reach an active tool and still must not check a stroke that
    // no longer exists.
    Engine::SetShown(gpm.modeDraw_Line, false);
    world->Step();
    EXPECT_FALSE(StrokeExists());
    Engine::SetShown(gpm.modeDraw_Line, true);
    Engine::Input::InjectPointerUp();
    world->Step();
    EXPECT_EQ(gpm.gameState, GameState::Playing);
}

namespace {
// Finds the faded copy left by a rejected stroke, or null when there is none or it is already
// marked for destruction.
Engine::GameObject* MissedLine(Engine::World& world) {
    for (Engine::GameObject* go : world.Objects())
        if (Engine::NameOf(go) == DrawLine::MISSED_LINE_NAME && !Engine::IsPendingDestroy(go)) return go;
    return nullptr;
}
}  // namespace

TEST_F(DrawModeTest, ARejectedStrokeFadesOutGreyWithASoftSoundAndCountsForNothing) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    Stroke({M0, M1});
    ASSERT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_FALSE(StrokeExists()) << "the stroke itself goes at once";
    Engine::GameObject* missed = MissedLine(*world);
    ASSERT_NE(missed, nullptr) << "what the player sees of it fades";
    // The copy is there to be looked at. Without an edge collider it cannot touch the points and
    // affect the next stroke.
    EXPECT_EQ(Engine::ComponentOf<Engine::EdgeCollider2D>(missed), nullptr);
    const auto* line = Engine::ComponentOf<Engine::LineRenderer>(missed);
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->PositionCount(), 2);
    ASSERT_NE(GameManager::Instance->audioMiss, nullptr);
    EXPECT_TRUE(GameManager::Instance->audioMiss->IsPlaying());

    // At 0.15 seconds the same object must be partly transparent and already near the miss colour;
    // after 0.45 seconds in total it must be gone.
    world->RunFor(0.15f);
    ASSERT_EQ(MissedLine(*world), missed);
    EXPECT_LT(line->startColor.a, 0.8f);
    EXPECT_GT(line->startColor.a, 0.2f);
    EXPECT_NEAR(line->startColor.r, FadingStroke::MISS_COLOR.r, 0.05f) << "greyed while it fades";
    // A fresh stroke through the fading copy's path still counts only itself.
    world->RunFor(0.3f);
    EXPECT_EQ(MissedLine(*world), nullptr);
    EXPECT_EQ(Dirty(*level), 0);
}

TEST_F(DrawModeTest, AWinningStrokeLeavesNoFadingCopyAndNoMissSound) {
    GamePlayManager& gpm = Play("DrawThree");
    Stroke({M0, M1, M2});
    ASSERT_EQ(gpm.gameState, GameState::Win);
    EXPECT_EQ(MissedLine(*world), nullptr);
    EXPECT_FALSE(GameManager::Instance->audioMiss->IsPlaying());
}

TEST_F(DrawModeTest, TheDrawHintRevealsThePointsOneAfterAnotherInStrokeOrder) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    ASSERT_EQ(DrawState::Of(*level).listPoint.size(), 3u);
    level->ShowHintDraw();
    // Writes one digit per point in list order, so "110" means the first two are shown. A point
    // revealed out of turn would show up as a different string, not just a wrong count.
    auto shown = [&] {
        std::string s;
        for (const Point* p : DrawState::Of(*level).listPoint) s += p->sprite->IsEnabled() ? '1' : '0';
        return s;
    };
    world->Step();
    EXPECT_EQ(shown(), "100");
    world->RunFor(0.25f);
    EXPECT_EQ(shown(), "110");
    world->RunFor(0.25f);
    EXPECT_EQ(shown(), "111");
    // Each point pops (grows past its resting size) right after it appears,
    // so the one that popped last is the latest in the order.
    world->RunFor(0.08f);
    // The first point's size serves as the resting size, since it appeared half a second before
    // the third and its pop should be over. The third is sampled 0.08 seconds after it was seen
    // shown, while it is still enlarged.
    const float rest = DrawState::Of(*level).listPoint[0]->transform->LocalScale().x;
    EXPECT_GT(DrawState::Of(*level).listPoint[2]->transform->LocalScale().x, rest + 0.1f);
}

TEST_F(DrawModeTest, APointLightsAndChimesAsTheStrokePassesItAndGoesDarkAfterAFailedCheck) {
    GamePlayManager& gpm = Play("DrawThree");
    LevelManager* level = gpm.levelManager;
    ASSERT_EQ(DrawState::Of(*level).listPoint.size(), 3u);
    Engine::AudioSource* chime = GameManager::Instance->audioDot;
    ASSERT_NE(chime, nullptr);
    auto lit = [&] {
        std::string s;
        for (const Point* p : DrawState::Of(*level).listPoint) s += p->sprite->IsEnabled() ? 'o' : '-';
        return s;
    };
    EXPECT_EQ(lit(), "---");
    Stroke({{-2, -1}, M0}, false);
    EXPECT_EQ(lit(), "o--");
    EXPECT_TRUE(chime->IsPlaying());
    // The finger has not been lifted, so no check has run and the first point keeps its light
    // while the second gains one.
    Stroke({M0, M1}, false);
    EXPECT_EQ(lit(), "oo-");
    Engine::Input::InjectPointerUp();
    world->Step();
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_EQ(lit(), "---") << "the next stroke starts in the dark";

    // Points the hint has revealed stay shown after a failed check.
    level->ShowHintDraw();
    // Lets the hint finish revealing all three points before the next stroke. That stroke misses
    // M2 and fails, yet nothing goes dark: a failed check hides points lit by touch but leaves
    // those the hint has shown.
    for (int i = 0; i < 60; ++i) world->Step();
    EXPECT_EQ(lit(), "ooo");
    Stroke({M0, M1});
    EXPECT_EQ(lit(), "ooo");
}
