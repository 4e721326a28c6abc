/*
 * Checks how the login token is kept: sealed with a key from a file in the data folder, written to
 * the player settings as text starting with "v1:", and opened again on reading. The cipher also
 * caches the key in memory, so tests that change or remove the file call ForgetCachedKey() before
 * the next read. A value that cannot be opened reads as an empty token with a log line, and a new
 * token can be stored afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/SecretCipher.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using Engine::PlayerPrefs;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::SecretCipher;

constexpr const char* TOKEN = "eyJhbGciOiJIUzI1NiJ9.secret-login-token";

class LoginTokenTest : public ::testing::Test {
protected:
    std::filesystem::path KeyFile() const { return sandbox.Folder() / "secrets.key"; }
    // Reads the raw setting without opening it. The default "<absent>" keeps a missing key apart
    // from one stored as empty text.
    static std::string Stored() { return PlayerPrefs::GetString("login_token", "<absent>"); }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
};

TEST_F(LoginTokenTest, IsStoredSealedUnderItsKeyAndReadsBackPlain) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    const std::string stored = Stored();
    EXPECT_TRUE(stored.starts_with("v1:")) << stored;
    EXPECT_EQ(stored.find("secret-login-token"), std::string::npos);
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), TOKEN);

    // A fresh nonce each time: the same token never gives the same text.
    CorvanePlayerPrefs::LoginToken(TOKEN);
    // Sealing the same token twice must give different texts, yet both open to the same token.
    EXPECT_NE(Stored(), stored);
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), TOKEN);
}

TEST_F(LoginTokenTest, KeyFileIsPrivateAndOutlivesTheProcessCache) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    struct stat info {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
    // Owner may read and write, nobody else has access. The mask drops the file type bits that
    // st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    // A new process reads the same key from the file.
    SecretCipher::ForgetCachedKey();
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), TOKEN);
}

TEST_F(LoginTokenTest, KeyFileOpenToOthersIsRestricted) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
    // The permissions are looked at when the key is loaded from the file. With the key still
    // cached, the file would not be opened and its mode would stay 0644.
    SecretCipher::ForgetCachedKey();
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), TOKEN);
    struct stat info {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "readable by others"));
}

// Every way a stored value can fail to open reads as "" with a log line.
TEST_F(LoginTokenTest, UnreadableValuesReadAsEmpty) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    const std::string sealed = Stored();
    std::string flipped = sealed;
    // Swaps one character in the middle for another Base64 letter. The text keeps its prefix, its
    // length and its valid encoding, so the fault has to be found when the sealed data is checked.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';

    const std::string cases[] = {
        TOKEN,             // an older build's clear text
        "v1:",             // nothing after the prefix
        "v1:not base64!",  // not Base64
        "v1:AAAA",         // too short to hold nonce and tag
        flipped,           // altered
    };
    for (const std::string& stored : cases) {
        SCOPED_TRACE(stored);
        // Cleared for each case, so that a warning from the previous value cannot satisfy the
        // check.
        log.Clear();
        PlayerPrefs::SetString("login_token", stored);
        EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "login_token"));
    }
}

TEST_F(LoginTokenTest, SealedValueIsBoundToItsSettingKey) {
    const auto sealed = SecretCipher::Seal(TOKEN, "login_token");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(SecretCipher::Open(*sealed, "login_token"), std::optional<std::string>(TOKEN));
    // The setting key is part of what is verified on opening, so a sealed value copied under
    // another setting does not open there.
    EXPECT_EQ(SecretCipher::Open(*sealed, "corvane_fcm_token"), std::nullopt);
}

TEST_F(LoginTokenTest, AnotherInstallsKeyDoesNotOpenIt) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    // With the file gone and the cache dropped, the key that sealed the token no longer exists
    // anywhere, just as if the settings had been copied to another install.
    std::filesystem::remove(KeyFile());
    SecretCipher::ForgetCachedKey();
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
    EXPECT_TRUE(log.Contains("cannot be decrypted"));
    // The new key works for new tokens.
    CorvanePlayerPrefs::LoginToken("second");
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "second");
}

TEST_F(LoginTokenTest, DamagedKeyFileIsReplaced) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    std::ofstream(KeyFile(), std::ios::trunc) << "short";
    SecretCipher::ForgetCachedKey();
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "damaged"));
    // Checked before a new token is stored, so the read alone has already put a full 32-byte key
    // in place of the 5 bytes written above. The old token stays lost; tokens sealed from now on
    // open normally.
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), 32u);
    CorvanePlayerPrefs::LoginToken(TOKEN);
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), TOKEN);
}

TEST_F(LoginTokenTest, WithoutAUsableDataFolderNothingSecretIsStored) {
    // Stored while the folder still works, so there is an older sealed value that the failed write
    // must not leave behind.
    CorvanePlayerPrefs::LoginToken("old token");
    // A plain file where the data folder should be: no key can be made.
    const std::filesystem::path blocked = sandbox.Folder() / "blocked";
    std::ofstream(blocked) << "x";
    // The path now names a plain file, in which no key file can be created. Forgetting the cached
    // key then forces the cipher to try.
    Engine::Application::SetPersistentDataPath(blocked);
    SecretCipher::ForgetCachedKey();

    CorvanePlayerPrefs::LoginToken(TOKEN);
    // The setting becomes empty: neither the clear token nor the old sealed one remains in it.
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "not stored"));
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
}

TEST_F(LoginTokenTest, EmptyTokenIsStoredAsEmptyText) {
    CorvanePlayerPrefs::LoginToken(TOKEN);
    CorvanePlayerPrefs::LoginToken("");
    // An empty token is not sealed, so storing one clears the earlier value and leaves no "v1:"
    // text behind.
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(CorvanePlayerPrefs::LoginToken(), "");
}

}  // namespace
