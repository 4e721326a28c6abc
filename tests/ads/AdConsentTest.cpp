// The mediation's user-consent flag follows the player's personalised-ads choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdController.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/settings/PlayerPrefs.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"
#include "services/privacy/Privacy.h"

namespace {

using Platform::AdMediation;
using ZendrikSDK::ConsentMode;
using ZendrikSDK::ConsentPurpose;
using ZendrikSDK::Privacy;

// Runs AdController against the scripted ad network and reads the consent it passed on from the
// mediation's journal. The controller is not made in SetUp, so a test can set the privacy mode or
// a choice before Initialize is called.
class AdConsentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Preferences outlive a single test within the process, so they are emptied on both sides
        // of it.
        Engine::PlayerPrefs::DeleteAll();
        Privacy::ResetForTesting();
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
    }
    void TearDown() override {
        AdMediation::Reset();
        AdController::ResetForTesting();
        Privacy::ResetForTesting();
        Engine::PlayerPrefs::DeleteAll();
    }
    void StartAds() {
        Engine::AddComponentTo<AdController>(*world.CreateObject("Ads"));
        world.Step();
    }
    // The consent details of Initialize and UpdateConsent, in order.
    static std::vector<std::string> ConsentCalls() {
        // Other journal calls are left out, so the tests compare only the order and values of
        // consent.
        std::vector<std::string> got;
        for (const auto& c : AdMediation::Journal().Calls())
            if (c.name == "Initialize" || c.name == "UpdateConsent") got.push_back(c.name + " " + c.detail);
        return got;
    }

    Engine::World world;
};

TEST_F(AdConsentTest, ImpliedModeInitialisesWithConsentAsAlways) {
    StartAds();
    EXPECT_EQ(ConsentCalls(), std::vector<std::string>{"Initialize consent=true"});
    EXPECT_TRUE(AdMediation::HasConsent());
}

TEST_F(AdConsentTest, EachChangeOfTheChoiceReachesTheSdkOnce) {
    // Set before the start: with no choice made yet, this mode makes Initialize carry false.
    Privacy::SetBuildMode(ConsentMode::Required);
    StartAds();
    Privacy::ChooseEach(false, true, false);           // granted: one update
    Privacy::Choose(ConsentPurpose::Analytics, true);  // not an ad choice: no update
    Privacy::Choose(ConsentPurpose::PersonalisedAds, false);
    EXPECT_EQ(ConsentCalls(), (std::vector<std::string>{"Initialize consent=false", "UpdateConsent consent=true",
                                                        "UpdateConsent consent=false"}));
    EXPECT_FALSE(AdMediation::HasConsent());
    EXPECT_FALSE(AdMediation::StateJson()["consent"].get<bool>());
}

// The refusal has to be in the Initialize call itself. An initial true corrected by an update
// would add a second entry and fail the comparison.
TEST_F(AdConsentTest, AStoredRefusalHoldsFromTheFirstCall) {
    Privacy::Choose(ConsentPurpose::PersonalisedAds, false);
    StartAds();
    EXPECT_EQ(ConsentCalls(), std::vector<std::string>{"Initialize consent=false"});
}

}  // namespace
