/*
 * Checks a popup manager in three situations: with a popup set, with none set, and as a type
 * looked up by name. The first two each build a world of their own and call show, then close; the
 * third registers the sample types first, because it reads the shared registry.
 */
#include <gtest/gtest.h>

#include "engine/core/AttachComponent.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "samples/PopupManager.h"
#include "samples/SampleTypes.h"
#include "tests/support/LogCapture.h"

namespace {

using ZendrikSDK::Demo::PopupManager;

TEST(PopupManager, ShowsAndHidesItsPopup) {
    Engine::World world;
    auto* manager = Engine::AddComponentTo<PopupManager>(*world.CreateObject("popups"));
    manager->popup = world.CreateObject("popup");
    // Hidden first, so that the check after ShowPopUp sees a change and not the starting state.
    Engine::SetShown(manager->popup, false);
    manager->ShowPopUp();
    EXPECT_TRUE(Engine::IsActiveSelf(manager->popup));
    manager->ClosePopUp();
    EXPECT_FALSE(Engine::IsActiveSelf(manager->popup));
}

TEST(PopupManager, WithoutAPopupOnlyLogs) {
    Engine::World world;
    LogCapture log;
    auto* manager = Engine::AddComponentTo<PopupManager>(*world.CreateObject("popups"));
    manager->ShowPopUp();
    manager->ClosePopUp();
    EXPECT_EQ(log.Count("no popup set"), 2u);
}

TEST(PopupManager, IsAvailableToSceneData) {
    ZendrikSDK::Samples::RegisterSampleTypes();
    const Engine::TypeInfo* type = Engine::TypeRegistry::Find("PopupManager");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindMethod("ShowPopUp"), nullptr);
    EXPECT_NE(type->FindMethod("ClosePopUp"), nullptr);
}

}  // namespace
