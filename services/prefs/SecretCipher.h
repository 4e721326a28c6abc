#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ZendrikSDK {

/// Seals short secrets (the login token) before they go into stored settings.
/// AES-256-GCM with a fresh random 96-bit nonce per value; the setting's key
/// is bound in as associated data, so a sealed value copied under another key
/// does not open. The 256-bit key is made once per install and kept in
/// KEY_FILE_NAME in the persistent data folder, readable by the owner only.
///
/// Sealed text: "v1:" + Base64(nonce | ciphertext | tag).
/// Thread-safe; the key is read from disk once per data folder.
class SecretCipher {
public:
    static constexpr const char* KEY_FILE_NAME = "secrets.key";

    /// The sealed text, or nullopt (with a developer log line) when no key
    /// can be had (data folder not writable, no random source).
    static std::optional<std::string> Seal(std::string_view plain, std::string_view associatedKey);
    /// The plain text, or nullopt (with a developer log line) when the text is
    /// malformed, was sealed with another key or under another setting key,
    /// or was altered.
    static std::optional<std::string> Open(std::string_view sealed, std::string_view associatedKey);

    /// Where the key lives for the current persistent data folder.
    static std::filesystem::path KeyFile();
    /// Drops the key held in memory, so the next call reads the file again.
    static void ForgetCachedKey();
};

}  // namespace ZendrikSDK
