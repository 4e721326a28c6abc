#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "samples/PopupManager.h"
#include "samples/SampleTypes.h"
#include "tests/support/LogRecorder.h"

namespace {

using ZendrikSDK::Demo::PopupManager;

TEST(PopupManager, ShowsAndHidesItsPopup) {
    Engine::World world;
    auto* manager = Engine::GameObject::Create("popups")->AddComponent<PopupManager>();
    manager->popup = Engine::GameObject::Create("popup");
    manager->popup->SetActive(false);
    manager->ShowPopUp();
    EXPECT_TRUE(manager->popup->ActiveSelf());
    manager->ClosePopUp();
    EXPECT_FALSE(manager->popup->ActiveSelf());
}

TEST(PopupManager, WithoutAPopupOnlyLogs) {
    Engine::World world;
    SdkTest::LogRecorder log;
    auto* manager = Engine::GameObject::Create("popups")->AddComponent<PopupManager>();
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
