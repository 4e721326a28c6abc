#pragma once
#include <string>
#include <string_view>

#include "services/prefs/DateTime.h"

namespace ZendrikSDK {

/// Typed access to stored settings (Engine::PlayerPrefs) for the SDK's install
/// and session bookkeeping. Flags are stored as the integers 1 and 0 and read
/// as true only for exactly 1. Main thread.
class SDKPlayerPrefs {
public:
    static void SetString(std::string_view prefs, std::string_view value);
    /// `defaultValue` when the key is absent.
    static std::string GetString(std::string_view prefs, std::string_view defaultValue);
    static void SetInt(std::string_view prefs, int value);
    static int GetInt(std::string_view prefs, int defaultValue);
    /// Stores 1 or 0.
    static void SetBoolean(std::string_view prefs, bool value);
    /// An absent key first gets `defaultValue` stored under it (1 or 0); then
    /// true only when the stored integer is 1.
    static bool GetBoolean(std::string_view prefs, bool defaultValue);
    /// Stores the date-time text (DateTime::ToStoredText).
    static void SetDateTime(std::string_view key, const DateTime& val);
    /// `def` when the key is absent or empty, and (with a developer log line)
    /// when its text is not a valid date-time.
    static DateTime GetDateTime(std::string_view key, const DateTime& def);
};

}  // namespace ZendrikSDK
