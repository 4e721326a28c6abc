/*
 * Checks how SDKPlayerPrefs treats absent and odd values by reading the same keys directly through
 * PlayerPrefs. A Boolean read writes its default when the key is absent, while text and integer
 * reads leave the key absent.
 */
#include <gtest/gtest.h>

#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/SDKPlayerPrefs.h"
#include "tests/support/SdkSandbox.h"

namespace {

using Engine::PlayerPrefs;
using ZendrikSDK::SDKPlayerPrefs;

class SDKPlayerPrefsTest : public ::testing::Test {
protected:
    SdkTest::SdkSandbox sandbox;
};

TEST_F(SDKPlayerPrefsTest, GetBooleanStoresTheDefaultOfAnAbsentKey) {
    EXPECT_TRUE(SDKPlayerPrefs::GetBoolean("flag_a", true));
    // The -99 fallback can't be mistaken for a stored flag, so a 1 here proves that the read wrote
    // the key.
    EXPECT_EQ(PlayerPrefs::GetInt("flag_a", -99), 1);
    EXPECT_FALSE(SDKPlayerPrefs::GetBoolean("flag_b", false));
    EXPECT_EQ(PlayerPrefs::GetInt("flag_b", -99), 0);
    // Once stored, the default no longer matters and is not written.
    EXPECT_TRUE(SDKPlayerPrefs::GetBoolean("flag_a", false));
    EXPECT_EQ(PlayerPrefs::GetInt("flag_a", -99), 1);
}

TEST_F(SDKPlayerPrefsTest, GetBooleanIsTrueOnlyForExactlyOne) {
    for (int stored : {0, 2, -1}) {
        PlayerPrefs::SetInt("flag", stored);
        EXPECT_FALSE(SDKPlayerPrefs::GetBoolean("flag", true)) << stored;
        // Reading 2 or -1 as false doesn't rewrite it as 0.
        EXPECT_EQ(PlayerPrefs::GetInt("flag", -99), stored);
    }
    SDKPlayerPrefs::SetBoolean("flag", true);
    EXPECT_EQ(PlayerPrefs::GetInt("flag", -99), 1);
    EXPECT_TRUE(SDKPlayerPrefs::GetBoolean("flag", false));
}

TEST_F(SDKPlayerPrefsTest, TextAndIntegerReadTheDefaultWhenAbsent) {
    EXPECT_EQ(SDKPlayerPrefs::GetString("text", "fallback"), "fallback");
    EXPECT_EQ(SDKPlayerPrefs::GetInt("number", -1), -1);
    EXPECT_FALSE(PlayerPrefs::HasKey("text"));
    SDKPlayerPrefs::SetString("text", "");
    SDKPlayerPrefs::SetInt("number", 0);
    // Stored "" and 0 count as present, so the fallbacks are not used.
    EXPECT_EQ(SDKPlayerPrefs::GetString("text", "fallback"), "");
    EXPECT_EQ(SDKPlayerPrefs::GetInt("number", -1), 0);
}

}  // namespace
