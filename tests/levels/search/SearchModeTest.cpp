#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/AdsTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/Color32.h"
#include "engine/render/DisplayModule.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "levels/core/LevelManager.h"
#include "levels/search/CheckMask.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/MoveGlass.h"
#include "levels/search/SearchState.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
namespace fs = std::filesystem;

namespace {

// Where the scene's glasses carry their detector and lens, from the glass's node.
constexpr Vector3 LENS_OFFSET{-0.06f, 0.06f, 0.0f};
constexpr float SEARCH_PIXELS_PER_UNIT = 100.0f;
// Tolerance for places that pass through pixel and world conversions or end a tween, where exact
// float equality is too strict.
constexpr float SEARCH_EPS = 1e-4f;

class SearchModeTest : public ShellFixture {
protected:
    void SetUp() override {
        // The first scene carries the ad controller.
        RegisterAdsTypes();
        // Comes second, so that the ad types are already registered when the base set-up runs.
        ShellFixture::SetUp();
    }

    /// Plays a template of tests/levels/fixtures/search as main-line level
    /// `level`, with `next` (if given) as the level after it.
    GamePlayManager& Play(const std::string& fixture, int level, const std::string& next = "") {
        const fs::path dir = contentDir / "resources";
        // Overwriting is needed because tests call Play in a loop for the same level number;
        // without the option copy_file throws when the target exists.
        fs::copy_file(dir / "search" / (fixture + ".json"),
                      dir / "levels" / ("Level" + std::to_string(level) + ".json"),
                      fs::copy_options::overwrite_existing);
        if (!next.empty())
            fs::copy_file(dir / "search" / (next + ".json"),
                          dir / "levels" / ("Level" + std::to_string(level + 1) + ".json"),
                          fs::copy_options::overwrite_existing);
        // Has to come between the copies and the start: some loops put another template under the
        // same level number, and a cached copy of the earlier one must not be played.
        Engine::Resources::ClearCache();
        return StartGamePlay(Chapter::Max, level);
    }

    // The world origin lies at pixel (360, 640), and y is flipped because screen y grows downward:
    // world (-2.6, -3.6) gives (100, 1000).
    static Vector2 Screen(Vector3 world) {
        return {360.0f + world.x * SEARCH_PIXELS_PER_UNIT, 640.0f - world.y * SEARCH_PIXELS_PER_UNIT};
    }
    /// The finger's screen point that puts the glass's lens centre on `world`.
    static Vector2 FingerFor(Vector3 world, GameMode mode) {
        // Works backwards from the lens to the glass's node, then to the finger the node keeps its
        // distance from. For a lens at the origin the node is at (0.06, -0.06); with the search
        // offset of (-1, 1.2) the finger is at world (1.06, -1.26), pixel (466, 766).
        const Vector3 glass = world - LENS_OFFSET;
        if (mode == GameMode::Search)
            return Screen({glass.x - MoveGlass::SEARCH_OFFSET_X, glass.y - MoveGlass::SEARCH_OFFSET_Y, 0});
        // The X-ray glass is shifted from the finger in height only, so x needs no correction.
        return Screen({glass.x, glass.y - MoveGlass::XRAY_OFFSET_Y, 0});
    }

    /// Holds the finger and moves the lens in straight steps through `points`.
    void Sweep(const std::vector<Vector3>& points, GameMode mode, int framesPerLeg = 10) {
        // Needs at least one point. The press takes one step and each leg framesPerLeg more, so
        // two points at the default make 11 steps. Giving the same point twice holds the lens
        // still.
        Engine::Input::InjectPointerDown(FingerFor(points.front(), mode));
        world->Step();
        for (std::size_t i = 1; i < points.size(); ++i)
            for (int f = 1; f <= framesPerLeg; ++f) {
                // Runs from 1/framesPerLeg up to exactly 1, so a leg ends on its point and does
                // not repeat its start: 3 frames give 1/3, 2/3 and 1.
                const float t = static_cast<float>(f) / static_cast<float>(framesPerLeg);
                Engine::Input::InjectPointerMove(FingerFor(points[i - 1] + (points[i] - points[i - 1]) * t, mode));
                world->Step();
            }
    }

    // Null means either that no object has this name or that it has no ItemSearch.
    ItemSearch* Item(const char* name) const {
        GameObject* go = world->Find(name);
        return go ? go->GetComponent<ItemSearch>() : nullptr;
    }
    // The name must exist in the world, as the lookup is dereferenced directly.
    Vector3 At(const char* name) const { return world->Find(name)->transform->Position(); }
};

}  // namespace

TEST_F(SearchModeTest, GlassSweptOverEverySearchItemWinsAtTheFirstArrivalWhileTheOtherStillFlies) {
    GamePlayManager& gpm = Play("SearchTwo", 20);
    LevelManager* level = gpm.levelManager;
    ItemSearch* a = Item("itemA");
    ItemSearch* b = Item("itemB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);

    // Lens over A, then across to B in 10 frames (1/6 s): both found well within 0.7 s.
    Sweep({At("itemA"), At("itemA") + Vector3{0, 0.5f, 0}}, GameMode::Search, 3);
    world->Step();
    ASSERT_TRUE(a->done);
    EXPECT_FALSE(b->done);
    EXPECT_TRUE(GameManager::Instance->audioItems->IsPlaying());
    EXPECT_TRUE(a->GetComponent<Engine::SpriteRenderer>()->IsEnabled());  // a hidden item shows once found
    EXPECT_FALSE(a->GetComponent<Engine::CircleCollider2D>()->IsEnabled());
    EXPECT_EQ(a->transform->Parent(), SearchState::Of(*level).Destination->GetChild(0));
    const double foundA = world->GameTime();

    Engine::Input::InjectPointerMove(FingerFor(At("itemB"), GameMode::Search));
    world->Step();
    world->Step();
    ASSERT_TRUE(b->done);
    EXPECT_EQ(gpm.gameState, GameState::Playing);  // found is not enough: the check runs at an arrival

    while (gpm.gameState == GameState::Playing && world->GameTime() - foundA < 2.0) world->Step();
    ASSERT_EQ(gpm.gameState, GameState::Win);
    EXPECT_NEAR(world->GameTime() - foundA, 0.7, 0.05);
    // A sits scaled in its slot; B is still on its way to the other one.
    EXPECT_NEAR(a->transform->LocalPosition().x, 0.0f, SEARCH_EPS);
    EXPECT_NEAR(a->transform->LocalPosition().y, 0.0f, SEARCH_EPS);
    EXPECT_NEAR(a->transform->LocalScale().x, LevelManager::ITEM_SCALE, SEARCH_EPS);
    EXPECT_TRUE(Engine::Tweens::IsTweening(b->transform));
    EXPECT_TRUE(level->iconSuccess->gameObject->ActiveSelf());

    // B's later arrival changes nothing: one level step, one win.
    world->RunFor(1.0f);
    EXPECT_EQ(gpm.currentLevel, 21);
    EXPECT_EQ(b->transform->Parent(), SearchState::Of(*level).Destination->GetChild(1));
    EXPECT_NEAR(b->transform->LocalPosition().x, 0.0f, SEARCH_EPS);
    EXPECT_FALSE(Shown("modeSearch_Glass"));
}

// The lens first crosses a collider that is no search item, then finds a single item of two;
// neither may end the level.
TEST_F(SearchModeTest, UntaggedCollidersAndUnsweptItemsLeaveTheLevelInPlay) {
    GamePlayManager& gpm = Play("SearchTwo", 20);
    Sweep({At("decoy"), At("decoy") + Vector3{0.3f, 0, 0}}, GameMode::Search);
    // Longer than a flight of 0.7 s, so an item found by mistake would also have landed by now.
    world->RunFor(1.0f);
    EXPECT_FALSE(Item("itemA")->done);
    EXPECT_FALSE(Item("itemB")->done);
    EXPECT_FALSE(GameManager::Instance->audioItems->IsPlaying());

    // One item of two found and arrived: still in play.
    Sweep({At("itemA"), At("itemA")}, GameMode::Search, 1);
    // Lets itemA land, so the win check has run with itemB still missing.
    world->RunFor(1.0f);
    EXPECT_TRUE(Item("itemA")->done);
    EXPECT_EQ(gpm.gameState, GameState::Playing);
}

TEST_F(SearchModeTest, SlotsAreLaidOutForOneToFourItemsAndKeptOtherwise) {
    constexpr int SLOTS = 7;
    struct Case {
        int items;
        std::vector<float> xs;  // laid-out x of the shown slots; empty: template places kept
    };
    const Case cases[] = {{0, {}}, {1, {0}}, {2, {-1, 1}}, {3, {-2, 0, 2}}, {4, {-3, -1, 1, 3}}, {5, {}}, {6, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items");
        GamePlayManager& gpm = Play("SearchTwo", 20);
        GameObject* root = GameObject::Create("CodeLevel");
        GameObject* row = GameObject::Create("Row", root->transform);
        for (int i = 0; i < SLOTS; ++i) {
            GameObject* slot = GameObject::Create("slot" + std::to_string(i), row->transform);
            slot->transform->SetLocalPosition({10.0f + static_cast<float>(i), -4.0f - 0.1f * static_cast<float>(i), 2});
        }
        std::vector<GameObject*> items;
        for (int i = 0; i < c.items; ++i) {
            GameObject* go = GameObject::Create("item" + std::to_string(i), root->transform);
            go->AddComponent<ItemSearch>()->index = -1;
            items.push_back(go);
        }
        auto* level = root->AddComponent<LevelManager>();
        level->mode = GameMode::Search;
        SearchState::Of(*level).listObjectItem = items;
        SearchState::Of(*level).Destination = row->transform;
        world->Step();
        ASSERT_EQ(gpm.levelManager, level);

        for (int i = 0; i < SLOTS; ++i) {
            const Engine::Transform* slot = row->transform->GetChild(i);
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(slot->gameObject->ActiveSelf(), i < c.items);
            const Vector3 p = slot->LocalPosition();
            if (i < static_cast<int>(c.xs.size())) {
                EXPECT_FLOAT_EQ(p.x, c.xs[static_cast<std::size_t>(i)]);
                EXPECT_FLOAT_EQ(p.y, -4.0f);  // child 0's height
                EXPECT_FLOAT_EQ(p.z, 0.0f);
            } else {
                EXPECT_FLOAT_EQ(p.x, 10.0f + static_cast<float>(i));
                EXPECT_FLOAT_EQ(p.z, 2.0f);
            }
        }
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(items[static_cast<std::size_t>(i)]->GetComponent<ItemSearch>()->index, i);
    }
}

// In X-ray mode a single find is enough, so the level is won with itemA never touched.
TEST_F(SearchModeTest, XrayGlassOverOneItemWinsAndStaysAtTheSuccessSpot) {
    GamePlayManager& gpm = Play("XrayTwo", 20);
    EXPECT_TRUE(Shown("modeXray_Glass"));
    Sweep({At("itemB") + Vector3{0, 1.5f, 0}, At("itemB")}, GameMode::Xray);
    world->Step();
    // One step after the sweep is enough, because there is no flight whose end must be awaited.
    ASSERT_EQ(gpm.gameState, GameState::Win);
    EXPECT_TRUE(Item("itemB")->done);
    EXPECT_FALSE(Item("itemA")->done);
    EXPECT_FALSE(Shown("cover"));
    // Item B stays where it was found: X-ray items do not fly.
    EXPECT_FALSE(Engine::Tweens::IsTweening(Item("itemB")->transform));

    // The finger is still down and keeps moving: the glass stays on the spot.
    for (int f = 0; f < 10; ++f) {
        // The lens target travels from x = -3 to -0.3 at height -3, so a glass that still followed
        // the finger would leave the spot.
        Engine::Input::InjectPointerMove(FingerFor({-3.0f + 0.3f * static_cast<float>(f), -3, 0}, GameMode::Xray));
        world->Step();
    }
    ASSERT_TRUE(Shown("modeXray_Glass"));
    const Vector3 spot = At("posSuccessXray");
    const Vector3 glass = gpm.modeXray_Glass->transform->Position();
    EXPECT_FLOAT_EQ(glass.x, spot.x);
    EXPECT_FLOAT_EQ(glass.y, spot.y);
    EXPECT_EQ(gpm.currentLevel, 21);
}

// Level 13 is used because its tutorial overlay is up at the start, which lets the test watch the
// press take it down.
TEST_F(SearchModeTest, GlassJumpsToTheHeldFingerAndHidesTheLevel13Overlay) {
    struct Case {
        const char* fixture;
        const char* glass;
        Vector3 offset;
    };
    // The offsets are the glass's place minus the finger's, written as numbers and not taken from
    // MoveGlass, so a change to its constants shows up here. A finger at (-2.6, -3.6) puts the
    // search glass at (-3.6, -2.4).
    const Case cases[] = {{"SearchTwo", "modeSearch_Glass", {-1.0f, 1.2f, 0}},
                          {"XrayTwo", "modeXray_Glass", {0, 0.8f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        GamePlayManager& gpm = Play(c.fixture, 13);
        ASSERT_TRUE(gpm.tutorial_lv13->ActiveSelf());
        Engine::Transform* glass = world->Find(c.glass)->transform;
        const Vector3 rest = glass->Position();

        // A hover without a press moves nothing.
        Engine::Input::InjectPointerMove({200, 900});
        world->Step();
        EXPECT_FLOAT_EQ(glass->Position().x, rest.x);
        EXPECT_TRUE(gpm.tutorial_lv13->ActiveSelf());

        Engine::Input::InjectPointerDown({100, 1000});  // world (-2.6, -3.6)
        world->Step();
        EXPECT_NEAR(glass->Position().x, -2.6f + c.offset.x, SEARCH_EPS);
        EXPECT_NEAR(glass->Position().y, -3.6f + c.offset.y, SEARCH_EPS);
        EXPECT_NEAR(glass->Position().z, 0.0f, SEARCH_EPS);
        EXPECT_FALSE(gpm.tutorial_lv13->ActiveSelf());

        Engine::Input::InjectPointerMove({500, 700});  // world (1.4, -0.6), same frame, no smoothing
        world->Step();
        EXPECT_NEAR(glass->Position().x, 1.4f + c.offset.x, SEARCH_EPS);
        EXPECT_NEAR(glass->Position().y, -0.6f + c.offset.y, SEARCH_EPS);

        Engine::Input::InjectPointerUp();
        world->Step();
        // With the finger up the glass keeps its last held place; had it followed, its x would be
        // -0.6 plus the offset.
        Engine::Input::InjectPointerMove({300, 300});
        world->Step();
        EXPECT_NEAR(glass->Position().x, 1.4f + c.offset.x, SEARCH_EPS);
    }
}

// A press that lands on a button belongs to the button: the glass keeps its place and even the
// overlay stays.
TEST_F(SearchModeTest, AFingerDownOnAButtonMovesNothing) {
    GamePlayManager& gpm = Play("SearchTwo", 13);
    Engine::Transform* glass = gpm.modeSearch_Glass->transform;
    const Vector3 rest = glass->Position();
    Engine::Input::InjectPointerDown(ScreenCentre("btnSkip"));
    world->Step();
    world->Step();
    EXPECT_FLOAT_EQ(glass->Position().x, rest.x);
    EXPECT_FLOAT_EQ(glass->Position().y, rest.y);
    EXPECT_TRUE(gpm.tutorial_lv13->ActiveSelf());
    EXPECT_FALSE(Item("itemA")->done);
}

// Leaves the level while itemB is in the air, to show that its landing can't affect the level that
// replaced it.
TEST_F(SearchModeTest, NextPressedWhileAnItemStillFliesEndsItsSequenceQuietly) {
    GamePlayManager& gpm = Play("SearchTwo", 20, "XrayTwo");
    Sweep({At("itemA"), At("itemB")}, GameMode::Search, 6);
    Engine::Input::InjectPointerUp();
    while (gpm.gameState == GameState::Playing && world->GameTime() < 5.0) world->Step();
    ASSERT_EQ(gpm.gameState, GameState::Win);
    // Precondition of the test: if itemB had already landed, pressing Next would prove nothing.
    ASSERT_TRUE(Engine::Tweens::IsTweening(Item("itemB")->transform));

    gpm.ClickButtonNext();
    // Outlasts what remains of itemB's flight as well as the change of level.
    world->RunFor(1.0f);
    ASSERT_NE(gpm.levelManager, nullptr);
    // The name comes from the template's content, not from the Level21 file it was copied to, and
    // so tells which template was loaded.
    EXPECT_EQ(gpm.levelManager->gameObject->name, "XrayTwo(Clone)");
    EXPECT_EQ(gpm.gameState, GameState::Playing);  // the old item's arrival checked nothing here
    EXPECT_EQ(CountLevels(), 1);
    // The win had already moved the level on from 20, and Next does not add another step.
    EXPECT_EQ(gpm.currentLevel, 21);
}

// Judged by the drawn pixels, since the art is revealed by masking and no object state would show
// it.
TEST_F(SearchModeTest, HiddenArtShowsOnlyUnderTheLensOfEitherGlass) {
    struct Case {
        const char* fixture;
        GameMode mode;
    };
    for (const Case c : {Case{"SearchTwo", GameMode::Search}, Case{"XrayTwo", GameMode::Xray}}) {
        SCOPED_TRACE(c.fixture);
        GamePlayManager& gpm = Play(c.fixture, 20);
        auto* displayModule = world->GetModule<Engine::DisplayModule>();
        ASSERT_NE(displayModule, nullptr);
        // The table top of the hidden art: its centre, a point just beyond the
        // lens of the glass in play and its right end.
        Engine::GameObject* glass = c.mode == GameMode::Search ? gpm.modeSearch_Glass : gpm.modeXray_Glass;
        const auto* lens = glass->GetComponentInChildren<Engine::SpriteMask>(true);
        ASSERT_NE(lens, nullptr);
        ASSERT_NE(lens->sprite, nullptr);
        // Sprite pixels over pixels per unit, times the world scale, give the lens's width; half
        // of it is the radius. A 200 pixel sprite at 100 per unit and scale 1 would give 1.
        const float lensRadius =
            lens->sprite->rect.width / lens->sprite->pixelsPerUnit * lens->transform->LossyScale().x / 2;
        const Vector3 centre = At("secret") + Vector3{0, 0.95f, 0};
        // Just 0.16 units past the rim, so a mask drawn slightly too large is noticed.
        const Vector3 beside = centre + Vector3{lensRadius + 0.16f, 0, 0};
        const Vector3 end = centre + Vector3{2.5f, 0, 0};
        auto isWoodAt = [&](Vector3 w) {
            int width = 0, height = 0;
            const auto pixels = displayModule->display.ReadPixels(width, height);
            const Vector2 s = Screen(w);
            // Pixels are stored row by row: at a width of 720, world (0, 0) is pixel 640 * 720 +
            // 360 = 461160.
            const auto index =
                static_cast<std::size_t>(s.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(s.x);
            // A point beyond the picture's last pixel counts as not wood instead of reading past
            // the buffer.
            if (index >= pixels.size()) return false;
            const Engine::Color32 p = pixels[index];
            // Lets each channel differ by up to 3 either way, so small rounding in drawing does
            // not matter.
            auto near = [](int x, int y) { return x - y <= 3 && y - x <= 3; };
            return near(p.r, 0xC9) && near(p.g, 0x8B) && near(p.b, 0x5A);
        };

        // Draws a frame before any press, to show that the art starts out hidden.
        world->Step();
        EXPECT_FALSE(isWoodAt(centre));
        EXPECT_FALSE(isWoodAt(end));

        Sweep({centre, centre}, c.mode, 1);
        EXPECT_TRUE(isWoodAt(centre));
        EXPECT_FALSE(isWoodAt(beside));
        EXPECT_FALSE(isWoodAt(end));
        EXPECT_EQ(gpm.gameState, GameState::Playing);
        // Lifts the finger so that the next case does not begin with a held press.
        Engine::Input::InjectPointerUp();
        world->Step();
    }
}

TEST_F(SearchModeTest, TheXrayGlassOverAWrongFindGivesASoftSignAndNothingElse) {
    // XrayTwo with junk the lens can reach: one marked as a wrong find, one not.
    const fs::path dir = contentDir / "resources" / "search";
    nlohmann::json level = nlohmann::json::parse(std::ifstream(dir / "XrayTwo.json"));
    auto junk = [](const char* name, float x, bool wrong) {
        nlohmann::json node = {{"name", name},
                               {"position", {x, -2.5}},
                               {"components", {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.3}}}}};
        if (wrong) node["tag"] = CheckMask::WRONG_TAG;
        return node;
    };
    level["objects"][0]["children"].push_back(junk("wrongJunk", -1.0f, true));
    level["objects"][0]["children"].push_back(junk("plainJunk", 1.0f, false));
    std::ofstream(dir / "XrayWrong.json") << level.dump(1);
    GamePlayManager& gpm = Play("XrayWrong", 20);
    Engine::AudioSource* sign = GameManager::Instance->audioMiss;
    ASSERT_NE(sign, nullptr);

    Sweep({At("plainJunk") + Vector3{0, 1.0f, 0}, At("plainJunk")}, GameMode::Xray);
    EXPECT_FALSE(sign->IsPlaying()) << "an unmarked collider stays silent";
    Sweep({At("wrongJunk") + Vector3{0, 1.0f, 0}, At("wrongJunk")}, GameMode::Xray);
    EXPECT_TRUE(sign->IsPlaying());
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    EXPECT_FALSE(Item("itemA")->done);
    EXPECT_FALSE(Item("itemB")->done);
    Engine::Input::InjectPointerUp();
    world->Step();
}
