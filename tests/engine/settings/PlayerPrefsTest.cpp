/*
 * Tests the static settings calls in both of their states: with nothing bound they work on a
 * built-in fallback store, and after Bind they go to the given SettingsStore. Both the binding and
 * the fallback's contents outlive a single test, so the fixture resets them before and after each
 * one.
 */
#include "engine/settings/PlayerPrefs.h"

#include <gtest/gtest.h>

#include "engine/settings/SettingsStore.h"
#include "tests/engine/settings/SettingsTestSupport.h"

namespace Engine {
namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Unbinding comes first, so that DeleteAll empties the fallback and not a store that is
        // still bound.
        PlayerPrefs::Bind(nullptr);
        PlayerPrefs::DeleteAll();
    }
    void TearDown() override {
        // The restart test ends with its local store bound. That store is gone by now, so the
        // pointer must be dropped before DeleteAll uses it.
        PlayerPrefs::Bind(nullptr);
        PlayerPrefs::DeleteAll();
    }
};

TEST_F(PlayerPrefsTest, AbsentKeysReadTheirDefaults) {
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "Default"), "Default");
    // Asked again because reading with a default must not store that default.
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
}

TEST_F(PlayerPrefsTest, ReadingAsAnotherTypeGivesTheDefault) {
    PlayerPrefs::SetInt("int", 5);
    PlayerPrefs::SetFloat("float", 1.5f);
    PlayerPrefs::SetString("text", "12");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // Defaults are -7, -7.5 and "default"; each key answers only for its own type.
    const Case cases[] = {
        {"int", 5, -7.5f, "default"},
        {"float", -7, 1.5f, "default"},
        {"text", -7, -7.5f, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -7), c.asInt);
        EXPECT_EQ(PlayerPrefs::GetFloat(c.key, -7.5f), c.asFloat);
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "default"), c.asString);
        EXPECT_TRUE(PlayerPrefs::HasKey(c.key));
    }
    // A write of another type replaces the type.
    PlayerPrefs::SetString("int", "now text");
    // A key holds one value of one type, so the old 5 must not show through.
    EXPECT_EQ(PlayerPrefs::GetInt("int", -7), -7);
    EXPECT_EQ(PlayerPrefs::GetString("int"), "now text");
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
    PlayerPrefs::SetInt("mSound", 1);
    PlayerPrefs::SetInt("mMusic", 0);
    PlayerPrefs::DeleteKey("mSound");
    // Deleting an absent key does nothing.
    PlayerPrefs::DeleteKey("never-set");
    EXPECT_FALSE(PlayerPrefs::HasKey("mSound"));
    EXPECT_EQ(PlayerPrefs::GetInt("mSound", 1), 1);
    // The stored value is 0, which still counts as present.
    EXPECT_TRUE(PlayerPrefs::HasKey("mMusic"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("mMusic"));
    EXPECT_TRUE(PlayerPrefs::Store().All().empty());
}

TEST_F(PlayerPrefsTest, BoundStoreTakesTheCallsAndOutlivesARestart) {
    Testing::TempFolder folder;
    const auto file = folder.path / "settings.sqlite";
    // Kept to show below that unbinding brings back the same object with its contents.
    SettingsStore& fallback = PlayerPrefs::Store();
    PlayerPrefs::SetInt("fallback-only", 1);
    {
        SettingsStore store(file);
        PlayerPrefs::Bind(&store);
        EXPECT_EQ(&PlayerPrefs::Store(), &store);
        EXPECT_FALSE(PlayerPrefs::HasKey("fallback-only"));
        PlayerPrefs::SetInt("mLevelMax", 42);
        PlayerPrefs::SetFloat("volume", 0.75f);
        PlayerPrefs::SetString("corvane_device_id", "d-1");
        PlayerPrefs::Save();
        // Must come before the closing brace, as PlayerPrefs would otherwise point to a destroyed
        // store.
        PlayerPrefs::Bind(nullptr);
    }
    EXPECT_EQ(&PlayerPrefs::Store(), &fallback);
    EXPECT_TRUE(PlayerPrefs::HasKey("fallback-only"));
    // Writes made while bound went to the bound store alone.
    EXPECT_FALSE(PlayerPrefs::HasKey("mLevelMax"));

    // A second store on the same file stands in for a restart: the values can only come from disk.
    SettingsStore restarted(file);
    PlayerPrefs::Bind(&restarted);
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelMax"), 42);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("corvane_device_id"), "d-1");
}

}  // namespace
}  // namespace Engine
