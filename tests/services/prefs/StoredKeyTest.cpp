/*
 * Exercises StoredKey, which joins a key text, a value type and the value to give when the key is
 * absent, and checks what it leaves in PlayerPrefs. Reads leave an absent key absent unless the
 * flag is built with AbsentRead::StoresDefault.
 */
#include <gtest/gtest.h>

#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/StoredKey.h"
#include "tests/support/SdkSandbox.h"

namespace {

using Engine::PlayerPrefs;
using ZendrikSDK::AbsentRead;
using ZendrikSDK::DateTime;
using ZendrikSDK::DateTimeKind;
using ZendrikSDK::StoredKey;

class StoredKeyTest : public ::testing::Test {
protected:
    SdkTest::SdkSandbox sandbox;
};

TEST_F(StoredKeyTest, AbsentKeysReadTheirAbsentValueAndStayAbsent) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ((StoredKey<int>{"k_int", -1}.Get()), -1);
    EXPECT_EQ((StoredKey<float>{"k_float", 0.5f}.Get()), 0.5f);
    EXPECT_EQ((StoredKey<std::string>{"k_text", "Default"}.Get()), "Default");
    EXPECT_EQ((StoredKey<std::optional<std::string>>{"k_nullable", std::nullopt}.Get()), std::nullopt);
    EXPECT_TRUE((StoredKey<bool>{"k_flag", true}.Get()));
    EXPECT_EQ((StoredKey<DateTime>{"k_date", DateTime::MinValue()}.Get()), DateTime::MinValue());
    for (const char* key : {"k_int", "k_float", "k_text", "k_nullable", "k_flag", "k_date"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
}

TEST_F(StoredKeyTest, AFlagThatStoresItsDefaultWritesItOnTheFirstRead) {
    constexpr StoredKey<bool> firstRun{"k_first", true, AbsentRead::StoresDefault};
    EXPECT_TRUE(firstRun.Get());
    // The raw read falls back to -99, so 1 shows that Get itself wrote the flag.
    EXPECT_EQ(PlayerPrefs::GetInt("k_first", -99), 1);
}

TEST_F(StoredKeyTest, FlagsAreStoredAsOneAndZeroAndTrueOnlyForOne) {
    constexpr StoredKey<bool> flag{"k_flag", false};
    flag.Set(true);
    EXPECT_EQ(PlayerPrefs::GetInt("k_flag", -99), 1);
    flag.Set(false);
    EXPECT_EQ(PlayerPrefs::GetInt("k_flag", -99), 0);
    for (int stored : {0, 2, -1}) {
        PlayerPrefs::SetInt("k_flag", stored);
        // The absent value is false here, so this shows only that 0, 2 and -1 are not taken as
        // true.
        EXPECT_FALSE(flag.Get()) << stored;
    }
}

TEST_F(StoredKeyTest, WrittenValuesReadBackUnderTheKeyText) {
    StoredKey<int>{"k_int", -1}.Set(42);
    EXPECT_EQ(PlayerPrefs::GetInt("k_int", 0), 42);
    StoredKey<float>{"k_float", 0.0f}.Set(2.25f);
    EXPECT_EQ(PlayerPrefs::GetFloat("k_float", 0.0f), 2.25f);
    StoredKey<std::optional<std::string>>{"k_nullable", std::nullopt}.Set("");
    // An empty string that was stored stays distinct from nullopt, which stands for an absent key.
    EXPECT_EQ((StoredKey<std::optional<std::string>>{"k_nullable", std::nullopt}.Get()), std::string());

    constexpr StoredKey<DateTime> date{"k_date", DateTime::MinValue()};
    const DateTime instant(630'000'000'000'000'000, DateTimeKind::Utc);
    date.Set(instant);
    // Dates are kept as text, in the form ToStoredText gives, and not as a number.
    EXPECT_EQ(PlayerPrefs::GetString("k_date", ""), instant.ToStoredText());
    EXPECT_EQ(date.Get(), instant);
    PlayerPrefs::SetString("k_date", "not a date");
    EXPECT_EQ(date.GetOr(instant), instant);  // unreadable text reads as absent
}

}  // namespace
