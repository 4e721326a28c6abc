/*
 * Checks that CorvanePlayerPrefs is a typed layer over PlayerPrefs, comparing what its accessors
 * give with what the store holds under each key. An accessor is a pair of overloads: without an
 * argument it reads, with one it writes. The text and flag properties checked here go to the store
 * on each read, while PlayerId is kept in a cache once it has a value. The tests count on starting
 * with an empty store and an unset cache.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/support/SdkSandbox.h"

namespace {

using Engine::PlayerPrefs;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::DateTime;

// gtest builds a new fixture for each test, so each one gets its own sandbox and the order of the
// tests doesn't matter.
class CorvanePlayerPrefsTest : public ::testing::Test {
protected:
    SdkTest::SdkSandbox sandbox;
};

TEST_F(CorvanePlayerPrefsTest, FreshInstallReadsTheAbsentValues) {
    // The absent values differ by property, and a caller may test for each. PlayerId gives -1, the
    // two sources give "Default", and PlayerName and AdvertisingId give nullopt, which keeps never
    // set apart from set to empty. The other texts can't make that distinction, since absent reads
    // as empty.
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), -1);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), std::nullopt);
    EXPECT_EQ(CorvanePlayerPrefs::DeviceId(), "");
    EXPECT_EQ(CorvanePlayerPrefs::AdvertisingId(), std::nullopt);
    EXPECT_FALSE(CorvanePlayerPrefs::FacebookLoggedIn());
    EXPECT_EQ(CorvanePlayerPrefs::AvatarUrl(), "");
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
    EXPECT_EQ(CorvanePlayerPrefs::FirstOpen(), DateTime::MinValue());
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "Default");
    EXPECT_EQ(CorvanePlayerPrefs::NetworkSource(), "Default");
    EXPECT_EQ(CorvanePlayerPrefs::ReferralDynamicLink(), "");
    EXPECT_FALSE(CorvanePlayerPrefs::ReferralEventConfigured());
    EXPECT_FALSE(CorvanePlayerPrefs::ReferralReported());
    EXPECT_FALSE(CorvanePlayerPrefs::FcmTokenReported());
    EXPECT_EQ(CorvanePlayerPrefs::FcmToken(), "");
    // Reading stores nothing.
    EXPECT_TRUE(PlayerPrefs::Store().All().empty());
}

// Each text property is stored under its own key, in the clear.
TEST_F(CorvanePlayerPrefsTest, TextPropertiesUseTheirKeys) {
    // The key is spelled out here instead of taken from the class, so renaming one fails the test.
    // Values already saved under the old name would no longer be found.
    struct Case {
        const char* key;
        std::function<void(const std::string&)> write;
        std::function<std::string()> read;
    };
    // The lambdas choose between the read and write overloads, and value_or turns the two optional
    // properties into plain text, so one loop serves them all.
    const Case cases[] = {
        {"corvane_player_name", [](const std::string& v) { CorvanePlayerPrefs::PlayerName(v); },
         [] { return CorvanePlayerPrefs::PlayerName().value_or("<null>"); }},
        {"corvane_device_id", [](const std::string& v) { CorvanePlayerPrefs::DeviceId(v); },
         [] { return CorvanePlayerPrefs::DeviceId(); }},
        {"corvane_advertising_id", [](const std::string& v) { CorvanePlayerPrefs::AdvertisingId(v); },
         [] { return CorvanePlayerPrefs::AdvertisingId().value_or("<null>"); }},
        {"corvane_avatar_url", [](const std::string& v) { CorvanePlayerPrefs::AvatarUrl(v); },
         [] { return CorvanePlayerPrefs::AvatarUrl(); }},
        {"from_campaign_source", [](const std::string& v) { CorvanePlayerPrefs::CampaignSource(v); },
         [] { return CorvanePlayerPrefs::CampaignSource(); }},
        {"from_network_source", [](const std::string& v) { CorvanePlayerPrefs::NetworkSource(v); },
         [] { return CorvanePlayerPrefs::NetworkSource(); }},
        {"corvane_referral_dynamic_link", [](const std::string& v) { CorvanePlayerPrefs::ReferralDynamicLink(v); },
         [] { return CorvanePlayerPrefs::ReferralDynamicLink(); }},
        {"corvane_fcm_token", [](const std::string& v) { CorvanePlayerPrefs::FcmToken(v); },
         [] { return CorvanePlayerPrefs::FcmToken(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each value contains its own key, for example "value of corvane_device_id", so a property
        // wired to another's key can't match by chance.
        const std::string value = std::string("value of ") + c.key;
        c.write(value);
        // If the write went to some other key, the default "<absent>" comes back and says so in
        // the failure message.
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "<absent>"), value);
        EXPECT_EQ(c.read(), value);
        // Written by another path: seen at once (nothing cached).
        PlayerPrefs::SetString(c.key, "other");
        EXPECT_EQ(c.read(), "other");
    }
    // A stored empty text is a value, not an absent key.
    CorvanePlayerPrefs::PlayerName("");
    EXPECT_EQ(CorvanePlayerPrefs::PlayerName(), std::optional<std::string>(""));
}

// Flags are stored as 1 / 0 and read as true only for exactly 1.
TEST_F(CorvanePlayerPrefsTest, FlagsAreTrueOnlyForExactlyOne) {
    struct Case {
        const char* key;
        std::function<void(bool)> write;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"corvane_fb_logged_in", [](bool v) { CorvanePlayerPrefs::FacebookLoggedIn(v); },
         [] { return CorvanePlayerPrefs::FacebookLoggedIn(); }},
        {"corvane_referral_event_configured", [](bool v) { CorvanePlayerPrefs::ReferralEventConfigured(v); },
         [] { return CorvanePlayerPrefs::ReferralEventConfigured(); }},
        {"corvane_referral_reported", [](bool v) { CorvanePlayerPrefs::ReferralReported(v); },
         [] { return CorvanePlayerPrefs::ReferralReported(); }},
        {"corvane_fcm_token_reported", [](bool v) { CorvanePlayerPrefs::FcmTokenReported(v); },
         [] { return CorvanePlayerPrefs::FcmTokenReported(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.write(true);
        // The default -99 is neither 1 nor 0, so a missing key can't pass for a stored flag.
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -99), 1);
        EXPECT_TRUE(c.read());
        c.write(false);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -99), 0);
        EXPECT_FALSE(c.read());
        // All three are nonzero, so a plain conversion to bool would read them as true.
        for (int stored : {2, -1, 100}) {
            PlayerPrefs::SetInt(c.key, stored);
            EXPECT_FALSE(c.read()) << stored;
        }
    }
}

TEST_F(CorvanePlayerPrefsTest, PlayerIdWriteIsCachedAndStored) {
    CorvanePlayerPrefs::PlayerId(42);
    EXPECT_EQ(PlayerPrefs::GetInt("corvane_player_id", -99), 42);
    // Changing the store behind the cache's back shows the read is cached.
    PlayerPrefs::SetInt("corvane_player_id", 7);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 42);
}

TEST_F(CorvanePlayerPrefsTest, PlayerIdStoredElsewhereIsSeenWhileTheCacheIsUnset) {
    // The value -1 also means that the cache is unset, so this read doesn't fix the answer. The
    // next one goes to the store again, finds 1234 and keeps it.
    ASSERT_EQ(CorvanePlayerPrefs::PlayerId(), -1);
    PlayerPrefs::SetInt("corvane_player_id", 1234);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 1234);
    // Now cached: a later change behind its back is not seen.
    PlayerPrefs::SetInt("corvane_player_id", 99);
    EXPECT_EQ(CorvanePlayerPrefs::PlayerId(), 1234);
}

TEST_F(CorvanePlayerPrefsTest, FirstOpenRoundTripsThroughItsKey) {
    // A fixed instant, midnight UTC on 5 March 2024. Checking the stored text as well as the value
    // read back pins the format, which a round trip alone would not.
    const DateTime value = DateTime::FromSystemClock(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5});
    CorvanePlayerPrefs::FirstOpen(value);
    EXPECT_EQ(PlayerPrefs::GetString("corvane_first_open", ""), value.ToStoredText());
    EXPECT_EQ(CorvanePlayerPrefs::FirstOpen(), value);
}

}  // namespace
