/*
 * Forwards text and integers to the engine's settings store unchanged, and encodes the two types
 * handled specially here: flags become integers and date-times become text.
 */
#include "services/prefs/SDKPlayerPrefs.h"

#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"

namespace ZendrikSDK {

void SDKPlayerPrefs::SetString(std::string_view prefs, std::string_view value) {
    Engine::PlayerPrefs::SetString(prefs, value);
}

std::string SDKPlayerPrefs::GetString(std::string_view prefs, std::string_view defaultValue) {
    return Engine::PlayerPrefs::GetString(prefs, defaultValue);
}

void SDKPlayerPrefs::SetInt(std::string_view prefs, int value) { Engine::PlayerPrefs::SetInt(prefs, value); }

int SDKPlayerPrefs::GetInt(std::string_view prefs, int defaultValue) {
    return Engine::PlayerPrefs::GetInt(prefs, defaultValue);
}

void SDKPlayerPrefs::SetBoolean(std::string_view prefs, bool value) {
    Engine::PlayerPrefs::SetInt(prefs, value ? 1 : 0);
}

bool SDKPlayerPrefs::GetBoolean(std::string_view prefs, bool defaultValue) {
    // The first read of an absent key fixes its value: with a default of true it stores 1, and a
    // later read with a default of false still gives true until something else writes the key.
    if (!Engine::PlayerPrefs::HasKey(prefs)) SetBoolean(prefs, defaultValue);
    return Engine::PlayerPrefs::GetInt(prefs, 0) == 1;
}

void SDKPlayerPrefs::SetDateTime(std::string_view key, const DateTime& val) {
    Engine::PlayerPrefs::SetString(key, val.ToStoredText());
}

DateTime SDKPlayerPrefs::GetDateTime(std::string_view key, const DateTime& def) {
    const std::string text = Engine::PlayerPrefs::GetString(key, "");
    // Absent and empty look the same here and give the default silently; only text that fails to
    // parse is logged.
    if (text.empty()) return def;
    if (auto value = DateTime::ParseStoredText(text)) return *value;
    Engine::Debug::LogWarning("SDKPlayerPrefs: stored date-time \"" + std::string(key) + "\" = \"" + text +
                              "\" is not valid; using the default");
    return def;
}

}  // namespace ZendrikSDK
