/*
 * Lets animation tests write JSON resources to disk and load them through the engine's own
 * loaders. SetUp points Resources at a temporary folder and routes warnings into one shared list;
 * a test then writes files, runs the world and searches that list. TearDown undoes both settings,
 * since they are global and would otherwise leak into later tests.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/AnimationModule.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/render/RenderTypes.h"

namespace AnimTest {

// The static inside an inline function is one list for the whole program, even when several test
// sources include this header.
inline std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Capture(Engine::LogLevel level, std::string_view line) {
    if (level >= Engine::LogLevel::Warning) Logged().emplace_back(line);
}

/// A world with the animation module, a throwaway content folder and the
/// developer log captured.
class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterRenderTypes();
        Engine::RegisterAnimationTypes();
        // The process id keeps test runs going on at the same time out of each other's folders.
        dir =
            std::filesystem::temp_directory_path() / ("anim-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "resources/anim");
        previousContent = Engine::Resources::ContentDir();
        Engine::Resources::SetContentDir(dir);
        Logged().clear();
        Engine::Debug::SetCaptureSink(&Capture);
        // The world owns the module; this pointer is valid only as long as the world is.
        module = world.AddModule(std::make_unique<Engine::AnimationModule>());
    }
    void TearDown() override {
        Engine::Debug::SetCaptureSink(nullptr);
        Engine::Resources::SetContentDir(previousContent);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& resource, const std::string& json) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded. Folders are not created here.
        std::ofstream(dir / "resources" / (resource + ".json")) << json;
    }
    static bool LoggedContaining(const std::string& part) {
        for (const auto& l : Logged())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static int CountLogged(const std::string& part) {
        int n = 0;
        for (const auto& l : Logged())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::filesystem::path dir;
    std::filesystem::path previousContent;
    Engine::World world;
    Engine::AnimationModule* module = nullptr;
};

}  // namespace AnimTest
