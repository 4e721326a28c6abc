#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/math/Vector2.h"
#include "shell/Chapter.h"

class GamePlayManager;

/// Plays the real scenes headless over a content folder whose level folders
/// hold this suite's own small templates (tests/levels/fixtures), one per mode.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The first scene, with its GameManager started.
    void StartSplash();
    /// Splash (for GameManager), then "GamePlay" on `chapter` at stored `level`.
    GamePlayManager& StartGamePlay(Chapter chapter, int level);
    /// A tap on a shown UI object: press, then release one frame later.
    void Tap(const std::string& objectName);
    /// Centre of a shown UI object in screen pixels.
    Engine::Vector2 ScreenCentre(const std::string& objectName);
    void TapAt(Engine::Vector2 screen);
    bool Shown(const std::string& objectName) const;
    int CountLevels() const;

    std::unique_ptr<Engine::World> world;
    std::filesystem::path contentDir;
    std::filesystem::path previousContent;
};
