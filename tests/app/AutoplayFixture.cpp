/*
 * Builds a throwaway content folder for each test, points the engine's resources at it, and drives
 * an Autoplay through a headless world. Play runs the driver's hooks around each world step and
 * hands the driver back for inspection. The content folder setting and the resource cache are
 * global, so TearDown puts the old folder back and empties the cache again.
 */
#include "tests/app/AutoplayFixture.h"

#include <system_error>

#include <unistd.h>

#include "engine/EngineSetup.h"
#include "engine/data/Resources.h"
#include "shell/GameTypes.h"

namespace fs = std::filesystem;

void AutoplayFixture::SetUp() {
    Engine::RegisterEngineTypes();
    RegisterGameTypes();

    const fs::path source = GAME_SOURCE_DIR;
    const fs::path real = source / "content";
    const fs::path fixtures = source / "tests/levels/fixtures";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test (other checkouts on this machine) apart.
    contentDir = fs::temp_directory_path() / ("app_tests_" + std::string(info->test_suite_name()) + "_" + info->name() +
                                              "_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(contentDir, ec);
    fs::create_directories(contentDir / "resources" / "levels");
    // Links instead of copies: the real scenes are read in place, and remove_all later deletes the
    // link without following it.
    fs::create_directory_symlink(real / "scenes", contentDir / "scenes");
    fs::create_directory_symlink(real / "resources" / "anim", contentDir / "resources" / "anim");
    // The erase pieces name their pictures under resources/erase.
    fs::copy(fixtures / "erase", contentDir / "resources" / "erase", fs::copy_options::recursive);
    // The number decides the file name in the content folder, not the fixture's own name:
    // erase/Level1.json becomes Level2.json because ERASE is 2.
    const std::pair<int, fs::path> levels[] = {
        {DRAW, "draw/DrawThree.json"}, {ERASE, "erase/Level1.json"},  {SEARCH, "search/SearchTwo.json"},
        {DRAG, "drag/DragOne.json"},   {XRAY, "search/XrayTwo.json"}, {CUT, "levels/Level6.json"},
    };
    for (const auto& [number, file] : levels)
        fs::copy_file(fixtures / file,
                      contentDir / "resources" / "levels" / ("Level" + std::to_string(number) + ".json"));
    previousContent = Engine::Resources::ContentDir();
    Engine::Resources::SetContentDir(contentDir);
    // Assets cached from the previous folder would otherwise be served under the same names.
    Engine::Resources::ClearCache();

    world = std::make_unique<Engine::World>();
    Engine::AddEngineModules(*world, true);
}

void AutoplayFixture::TearDown() {
    // The world goes while its content folder is still set and on disk.
    world.reset();
    Engine::Resources::SetContentDir(previousContent);
    Engine::Resources::ClearCache();
    std::error_code ec;
    fs::remove_all(contentDir, ec);
}

// Fills the request directly, without the command-line parser, so a level such as MISSING can be
// asked for.
AutoplayRequest AutoplayFixture::Request(int from, int to) {
    AutoplayRequest r;
    r.chapter = Chapter::Max;
    r.from = from;
    r.to = to;
    return r;
}

std::unique_ptr<Autoplay> AutoplayFixture::Play(const AutoplayRequest& request, double maxSeconds) {
    Autoplay::Settings settings;
    settings.request = request;
    settings.drawEveryFrame = false;
    auto autoplay = std::make_unique<Autoplay>(settings);
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failed Begin is recorded
    // and the code carries on.
    EXPECT_TRUE(autoplay->Begin(*world, error)) << error;
    // Counted from the world's present time, not from zero. When time runs out the driver is
    // returned unfinished, so callers that care check Finished().
    const double end = world->GameTime() + maxSeconds;
    while (!autoplay->Finished() && world->GameTime() < end) {
        autoplay->BeforeStep(*world);
        world->Step();
        autoplay->AfterStep(*world);
    }
    return autoplay;
}
