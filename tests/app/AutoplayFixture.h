#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/autoplay/Autoplay.h"
#include "engine/core/World.h"

/// A headless World over the real scenes whose main-line levels are the
/// level suite's fixtures, one per mode:
///   Level1 draw (three points), Level2 erase (two pieces and a decoy),
///   Level3 search (two items), Level4 drag, Level5 X-ray (two items),
///   Level6 a cut level, which nothing can win. There is no Level7.
class AutoplayFixture : public ::testing::Test {
protected:
    static constexpr int DRAW = 1, ERASE = 2, SEARCH = 3, DRAG = 4, XRAY = 5, CUT = 6, MISSING = 7;

    void SetUp() override;
    void TearDown() override;

    /// Plays `request` to its end (or `maxSeconds` of game time) and returns the driver.
    std::unique_ptr<Autoplay> Play(const AutoplayRequest& request, double maxSeconds = 120.0);
    static AutoplayRequest Request(int from, int to);

    std::unique_ptr<Engine::World> world;
    std::filesystem::path contentDir;
    std::filesystem::path previousContent;
};
