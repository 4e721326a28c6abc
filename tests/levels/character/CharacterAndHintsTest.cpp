/*
 * Checks how a level swaps its authored character for a copy that plays its own animations, and
 * how each kind of hint shows itself over time. The tests start real gameplay through the shell
 * fixture, then add a hand-built level or alter the loaded one's lists, and advance the world by
 * fixed times before looking at the result. Because the hints run on timers, the sampling moments
 * fall between the expected changes, not on them. Template files have to be in place and the
 * resource cache cleared before gameplay starts.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"
#include "levels/erase/Eraser.h"
#include "levels/search/SearchState.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

namespace fs = std::filesystem;

namespace {

/// Skeleton data with one bone and the named animations (one second each).
std::shared_ptr<Engine::SkeletonData> DataWith(const std::vector<std::string>& names) {
    // Starting from an explicit object keeps "animations" a JSON object even when the name list is
    // empty; a default json value would be null.
    nlohmann::json animations = nlohmann::json::object();
    for (const std::string& name : names)
        animations[name] = {{"duration", 1.0}, {"bones", {{"root", {{"rotate", {{0, 0}, {1, 10}}}}}}}};
    // Brace depth decides the JSON shape here. The extra pair around the name makes "bones" an
    // array holding one object, while a pair that starts with a string becomes an object member.
    // The rotate keys above stay arrays because their pairs start with numbers.
    const nlohmann::json document = {{"bones", {{{"name", "root"}}}}, {"animations", animations}};
    return Engine::SkeletonData::FromJson(document, "test character");
}

}  // namespace

class CharacterAndHintsTest : public ShellFixture {
protected:
    /// A drag level (won by the first check) whose author placed a character
    /// with the given animations at (1, 2), rotated.
    LevelManager* LevelWithCharacter(GamePlayManager& gpm, const std::vector<std::string>& animations) {
        // The authored object gets both its Animator and its SkeletonAnimator, with data and mask
        // filled in, before the Step that lets the level set itself up. The fixture's loaded level
        // is still there; the expectation after the Step confirms that the manager now points to
        // this one.
        Engine::GameObject* root = world->CreateObject("CharacterLevel");
        Engine::GameObject* authored = world->CreateObject("Hero", root->transform);
        authored->transform->SetPosition({1.0f, 2.0f, 0.0f});
        authored->transform->SetLocalRotation(30.0f);
        Engine::Animator* animator = authored->AddComponent<Engine::Animator>();
        auto* driven = authored->AddComponent<Engine::SkeletonAnimator>();
        driven->skeletonDataAsset = DataWith(animations);
        driven->maskInteraction = Engine::SpriteMaskInteraction::VisibleInsideMask;

        auto* level = root->AddComponent<LevelManager>();
        level->mode = GameMode::Drag;
        level->anim = animator;
        world->Step();
        EXPECT_EQ(gpm.levelManager, level);
        return level;
    }

    // Gives null when the level has no copy, when the copy has no SkeletonAnimation yet, or when
    // the track is empty, so callers assert on the result before reading the entry.
    static Engine::TrackEntry* Track0(LevelManager* level) {
        auto* skeleton = level->spineNew ? level->spineNew->GetComponent<Engine::SkeletonAnimation>() : nullptr;
        return skeleton ? skeleton->AnimationState().GetCurrent(0) : nullptr;
    }

    /// Plays the draw fixture with three points as level `level` of the main line.
    GamePlayManager& PlayDrawAs(int level) {
        // The template replaces the level file of that number, which is why overwriting is
        // allowed: copy_file would otherwise throw on an existing target. The cache is cleared
        // before gameplay starts so that a level loaded earlier cannot be served instead of the
        // new file.
        const fs::path dir = contentDir / "resources";
        fs::copy_file(dir / "draw" / "DrawThree.json", dir / "levels" / ("Level" + std::to_string(level) + ".json"),
                      fs::copy_options::overwrite_existing);
        Engine::Resources::ClearCache();
        return StartGamePlay(Chapter::Max, level);
    }
};

TEST_F(CharacterAndHintsTest, SetUpReplacesTheCharacterByASelfDrivenCopyIdlingOnOne) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    LevelManager* level = LevelWithCharacter(gpm, {"1", "Winanimation"});
    Engine::GameObject* authored = level->anim->gameObject;
    // These checks run right after the first Step. The copy keeps the authored world position (1,
    // 2) but drops the 30 degree rotation, and the skeleton data and mask setting are already
    // stored on the level for the component that comes later.
    ASSERT_NE(level->spineNew, nullptr);
    EXPECT_NE(level->spineNew, authored);
    EXPECT_EQ(level->spineNew->transform->Parent(), level->transform);
    EXPECT_NEAR(level->spineNew->transform->Position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(level->spineNew->transform->Position().y, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(level->spineNew->transform->LocalRotation(), 0.0f);
    EXPECT_EQ(level->spineDataNew, authored->GetComponent<Engine::SkeletonAnimator>()->skeletonDataAsset);
    EXPECT_EQ(level->spineMaskNew, Engine::SpriteMaskInteraction::VisibleInsideMask);

    // The copy's own player is checked after a little time has passed, since the exchange of
    // components need not be complete at set-up. By then both authored drivers are gone from the
    // copy and the authored object is hidden, so one character is visible.
    world->RunFor(0.1f);
    EXPECT_EQ(level->spineNew->GetComponent<Engine::Animator>(), nullptr);
    EXPECT_EQ(level->spineNew->GetComponent<Engine::SkeletonAnimator>(), nullptr);
    auto* own = level->spineNew->GetComponent<Engine::SkeletonAnimation>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->skeletonDataAsset, level->spineDataNew);
    EXPECT_EQ(own->maskInteraction, Engine::SpriteMaskInteraction::VisibleInsideMask);
    EXPECT_FALSE(authored->ActiveSelf());
    Engine::TrackEntry* idle = Track0(level);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->AnimationName(), "1");
    EXPECT_TRUE(idle->loop);
}

// Guards the path without an authored character: a null spineNew must not stop checkWin from
// reaching the win.
TEST_F(CharacterAndHintsTest, ALevelWithoutCharacterHasNoCopyAndWinsNormally) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    world->RunFor(0.1f);
    EXPECT_EQ(level->spineNew, nullptr);
    level->checkWin(0);
    EXPECT_EQ(gpm.gameState, GameState::Win);
}

TEST_F(CharacterAndHintsTest, WinAnimationFollowsTheLevelRules) {
    struct Case {
        int level;
        std::vector<std::string> animations;
        std::string expected;
        bool loop;
    };
    // Each row lists the animations available and the one expected on track 0. On level 3 the
    // names are tried as "Winanimation", "WinAnimation", "WinAanimation" and the winner loops;
    // level 12 stops after the first two and plays once. So a character with just "1" and
    // "WinAanimation" celebrates on level 3 but goes on idling on level 12.
    const Case cases[] = {
        {12, {"1", "WinAanimation", "WinAnimation", "Winanimation"}, "Winanimation", false},
        {12, {"1", "WinAanimation", "WinAnimation"}, "WinAnimation", false},
        {12, {"1", "WinAanimation"}, "1", true},  // never tried on level 12
        {3, {"1", "WinAanimation", "WinAnimation", "Winanimation"}, "Winanimation", true},
        {3, {"1", "WinAanimation", "WinAnimation"}, "WinAnimation", true},
        {3, {"1", "WinAanimation"}, "WinAanimation", true},
        {3, {"1"}, "1", true},  // none of the names: keeps idling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.expected);
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
        LevelManager* level = LevelWithCharacter(gpm, c.animations);
        world->RunFor(0.1f);
        // Gameplay was started at level 4, and the number is changed afterwards, so the choice of
        // animation must depend on currentLevel as it stands when checkWin runs.
        gpm.currentLevel = c.level;
        level->checkWin(0);
        EXPECT_EQ(gpm.gameState, GameState::Win);
        Engine::TrackEntry* entry = Track0(level);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->AnimationName(), c.expected);
        EXPECT_EQ(entry->loop, c.loop);
    }
}

// The starting orders cover both branches of the first blink: 3 goes to 7, while 5 and 7 both go
// to 3. From then on the two values alternate whatever the item began with.
TEST_F(CharacterAndHintsTest, SearchHintAlternatesTheFirstItemBetweenOrdersThreeAndSeven) {
    for (const int start : {5, 3, 7}) {
        SCOPED_TRACE(start);
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
        LevelManager* level = gpm.levelManager;
        ASSERT_NE(level, nullptr);
        Engine::GameObject* item = world->CreateObject("item");
        auto* sprite = item->AddComponent<Engine::SpriteRenderer>();
        sprite->sortingOrder = start;
        // The null second entry makes sure the hint can run on the first item without needing the
        // rest of the list to be usable.
        SearchState::Of(*level).listObjectItem = {item, nullptr};
        level->ShowHintSearch();
        // Samples are taken at 0.3, 0.55, 1.05 and 1.55 seconds, around changes due every half
        // second. Starting from 5, the orders read are 5, 3, 7 and 3.
        world->RunFor(0.3f);
        EXPECT_EQ(sprite->sortingOrder, start);
        const int firstBlink = start == 3 ? 7 : 3;
        world->RunFor(0.25f);
        EXPECT_EQ(sprite->sortingOrder, firstBlink);
        world->RunFor(0.5f);
        EXPECT_EQ(sprite->sortingOrder, firstBlink == 3 ? 7 : 3);
        world->RunFor(0.5f);
        EXPECT_EQ(sprite->sortingOrder, firstBlink);
    }
}

TEST_F(CharacterAndHintsTest, XrayHintTogglesTheFirstRemovedObjectEveryHalfSecond) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    Engine::GameObject* cover = world->CreateObject("cover");
    auto* sprite = cover->AddComponent<Engine::SpriteRenderer>();
    SearchState::Of(*level).listObjectRemove_Xray = {cover};
    level->ShowHintXray();
    // The same half-second rhythm acts on visibility here: shown at 0.3 seconds, hidden at 0.55
    // and shown again at 1.05.
    world->RunFor(0.3f);
    EXPECT_TRUE(sprite->IsEnabled());
    world->RunFor(0.25f);
    EXPECT_FALSE(sprite->IsEnabled());
    world->RunFor(0.5f);
    EXPECT_TRUE(sprite->IsEnabled());

    // Empty lists start nothing.
    SearchState::Of(*level).listObjectItem.clear();
    SearchState::Of(*level).listObjectRemove_Xray.clear();
    level->ShowHintSearch();
    level->ShowHintXray();
    // Nothing is compared after this second; the test passes if both calls and the time that
    // follows cope with lists that have no first element.
    world->RunFor(1.0f);
}

TEST_F(CharacterAndHintsTest, FirstMainLineLevelRevealsItsPointsOneByOne) {
    GamePlayManager& gpm = PlayDrawAs(1);
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(DrawState::Of(*level).listPoint.size(), 3u);
    auto shown = [&](std::size_t i) {
        return DrawState::Of(*level).listPoint[i]->GetComponent<Engine::SpriteRenderer>()->IsEnabled();
    };
    // Nobody asks for a hint in this test, so the reveal has to come from the level itself.
    // Looking at 0.1, 0.35 and 0.6 seconds finds one, two and three points shown.
    world->RunFor(0.1f);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));
    world->RunFor(0.25f);
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(2));
    world->RunFor(0.25f);
    EXPECT_TRUE(shown(2));
}

TEST_F(CharacterAndHintsTest, OtherLevelsShowTheDrawHintOnlyWhenAsked) {
    GamePlayManager& gpm = PlayDrawAs(2);
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(DrawState::Of(*level).listPoint.size(), 3u);
    auto shown = [&](std::size_t i) {
        return DrawState::Of(*level).listPoint[i]->GetComponent<Engine::SpriteRenderer>()->IsEnabled();
    };
    // A full second is longer than the whole automatic reveal of level 1, so a first point still
    // hidden shows that level 2 does not start one by itself.
    world->RunFor(1.0f);
    EXPECT_FALSE(shown(0));
    level->ShowHintDraw();
    world->RunFor(0.6f);
    EXPECT_TRUE(shown(0) && shown(1) && shown(2));
}

TEST_F(CharacterAndHintsTest, EraseHintStartsTheMarkersOfTheRegisteredPieces) {
    const fs::path dir = contentDir / "resources";
    // The chapter has its own template folder, which may not exist yet; create_directories does
    // nothing when it does.
    fs::create_directories(dir / "levelschapterhuman");
    fs::copy_file(dir / "erase" / "Level1.json", dir / "levelschapterhuman" / "Level1.json",
                  fs::copy_options::overwrite_existing);
    Engine::Resources::ClearCache();
    GamePlayManager& gpm = StartGamePlay(Chapter::Human, 1);
    ASSERT_NE(gpm.levelManager, nullptr);
    ASSERT_NE(Eraser::Instance, nullptr);
    EXPECT_FALSE(Eraser::Instance->objectErasers.empty());
    Engine::GameObject* marker = world->Find("hintA");
    ASSERT_NE(marker, nullptr);
    auto on = [&] { return marker->GetComponent<Engine::Animator>()->IsEnabled(); };
    EXPECT_FALSE(on());
    // The marker is read straight after the call with no Step between, so the hint must switch its
    // Animator on immediately.
    gpm.levelManager->ShowHintDelete();
    EXPECT_TRUE(on());
}
