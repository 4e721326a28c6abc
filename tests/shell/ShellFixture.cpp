/*
 * Builds a temporary content folder and a new world for each test, and lets tests open scenes,
 * press controls by name and ask what is on screen. SetUp points the static Resources at that
 * folder; TearDown restores the earlier one once the world is gone. GameManager exists only after
 * the splash has run, so StartGamePlay goes through StartSplash before it chooses a chapter and
 * level.
 */
#include "tests/shell/ShellFixture.h"

#include <system_error>

#include <unistd.h>

#include "engine/EngineSetup.h"
#include "engine/core/ObjectInfo.h"
#include "engine/data/Resources.h"
#include "engine/device/Vibration.h"
#include "engine/input/Input.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/UIRect.h"
#include "levels/core/LevelManager.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/GameTypes.h"

namespace fs = std::filesystem;

void ShellFixture::SetUp() {
    Engine::RegisterEngineTypes();
    RegisterGameTypes();

    // Real scenes and animation data, the fixture's level folders.
    const fs::path real = fs::path(GAME_SOURCE_DIR) / "content";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test (other checkouts on this machine) apart.
    contentDir = fs::temp_directory_path() / ("shell_tests_" + std::string(info->test_suite_name()) + "_" +
                                              info->name() + "_" + std::to_string(::getpid()));
    std::error_code ec;
    // A leftover folder of the same name has to go first, since creating a symlink where one
    // already exists throws.
    fs::remove_all(contentDir, ec);
    fs::create_directories(contentDir / "resources");
    fs::create_directory_symlink(real / "scenes", contentDir / "scenes");
    fs::create_directory_symlink(real / "resources" / "anim", contentDir / "resources" / "anim");
    fs::copy(fs::path(GAME_SOURCE_DIR) / "tests/levels/fixtures", contentDir / "resources",
             fs::copy_options::recursive);
    previousContent = Engine::Resources::ContentDir();
    Engine::Resources::SetContentDir(contentDir);
    // Cleared after the switch so that nothing cached from the previous folder is served to this
    // test.
    Engine::Resources::ClearCache();

    world = std::make_unique<Engine::World>();
    Engine::AddEngineModules(*world, true);
    Engine::Vibration::Clear();
    Platform::AnalyticsService::Journal().Clear();
    Platform::GameAnalyticsService::Journal().Clear();
}

void ShellFixture::TearDown() {
    world.reset();
    Engine::Resources::SetContentDir(previousContent);
    Engine::Resources::ClearCache();
    std::error_code ec;
    // remove_all deletes the symlinks themselves and does not follow them, so the real scenes and
    // animations stay.
    fs::remove_all(contentDir, ec);
}

void ShellFixture::StartSplash() {
    ASSERT_TRUE(world->LoadSceneNow("Splash"));
    world->Step();
    ASSERT_NE(GameManager::Instance, nullptr);
}

// Chapter and level reach the scene through GameManager and PlayerPrefs, so both are set before
// the load. For Chapter::Max and level 4, "mLevelMax" holds 4 when GamePlay starts.
GamePlayManager& ShellFixture::StartGamePlay(Chapter chapter, int level) {
    StartSplash();
    GameManager::Instance->currentChapter = chapter;
    Engine::PlayerPrefs::SetInt(GameManager::LevelKey(chapter), level);
    // EXPECT is used because gtest's ASSERT macros only work in functions that return void.
    EXPECT_TRUE(world->LoadSceneNow("GamePlay"));
    world->Step();
    EXPECT_NE(GamePlayManager::Instance, nullptr);
    return *GamePlayManager::Instance;
}

// A rectangle at x 100 with width 40 gives x 120. A missing object or UIRect fails the test and
// returns (-1, -1).
Engine::Vector2 ShellFixture::ScreenCentre(const std::string& objectName) {
    Engine::GameObject* target = world->Find(objectName);
    EXPECT_NE(target, nullptr) << objectName;
    const auto* rect = target ? Engine::ComponentOf<Engine::UIRect>(target) : nullptr;
    EXPECT_NE(rect, nullptr) << objectName;
    if (!rect) return {-1, -1};
    const Engine::Rect r = rect->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

void ShellFixture::Tap(const std::string& objectName) { TapAt(ScreenCentre(objectName)); }

void ShellFixture::TapAt(Engine::Vector2 screen) {
    Engine::Input::InjectPointerDown(screen);
    Engine::Input::InjectPointerUp();
    world->Step();
    world->Step();
}

// The first object of that name not awaiting destruction decides the answer, so a replaced object
// does not hide its successor. An unknown name gives false without failing the test.
bool ShellFixture::Shown(const std::string& objectName) const {
    for (Engine::GameObject* go : world->Objects())
        if (Engine::NameOf(go) == objectName && !Engine::IsPendingDestroy(go)) return Engine::IsActiveInHierarchy(go);
    return false;
}

// Levels on their way out are skipped, so a level just swapped for the next is not counted twice.
int ShellFixture::CountLevels() const {
    int count = 0;
    for (LevelManager* level : world->FindObjectsOfType<LevelManager>(true))
        if (!level->IsDestroyed() && !Engine::IsPendingDestroy(level->gameObject)) ++count;
    return count;
}
