#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/DateTime.h"
#include "services/prefs/SDKPlayerPrefs.h"

namespace ZendrikSDK {

/// What reading an absent flag does.
enum class AbsentRead {
    LeavesKeyAbsent,  ///< gives the absent value, stores nothing
    StoresDefault,    ///< stores the absent value (1 or 0) first, as SDKPlayerPrefs::GetBoolean
};

/// One typed stored property: its key text and the value read when the key
/// is absent. A class's `Name()` / `Name(value)` pair is `Get()` / `Set(value)`
/// of one of these. How each type is stored:
///   int                          integer
///   bool                         the integers 1 / 0; true only for exactly 1
///   float                        float
///   std::string                  text
///   std::optional<std::string>   text; nullopt when the key is absent
///   DateTime                     date-time text (DateTime::ToStoredText); an
///                                empty or unreadable text reads as absent
/// Secrets are not stored through this: they are sealed first.
template <class T>
class StoredKey {
public:
    /// Text keys keep their absent value as a view so descriptors can be constexpr.
    using Absent =
        std::conditional_t<std::is_same_v<T, std::string>, std::string_view,
                           std::conditional_t<std::is_same_v<T, std::optional<std::string>>, std::nullopt_t, T>>;
    using Argument = std::conditional_t<std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>,
                                        std::string_view, const T&>;

    constexpr StoredKey(const char* key, Absent absent, AbsentRead absentRead = AbsentRead::LeavesKeyAbsent)
        : key(key), absent(absent), absentRead(absentRead) {}

    constexpr const char* Key() const { return key; }

    /// The stored value, or the absent value of this key.
    T Get() const { return GetOr(absent); }

    /// The stored value, or `fallback` when the key is absent (for absent
    /// values that are not constant, such as "a day ago").
    T GetOr(const Absent& fallback) const {
        if constexpr (std::is_same_v<T, int>) {
            return SDKPlayerPrefs::GetInt(key, fallback);
        } else if constexpr (std::is_same_v<T, bool>) {
            if (absentRead == AbsentRead::StoresDefault) return SDKPlayerPrefs::GetBoolean(key, fallback);
            return SDKPlayerPrefs::GetInt(key, fallback ? 1 : 0) == 1;
        } else if constexpr (std::is_same_v<T, float>) {
            return Engine::PlayerPrefs::GetFloat(key, fallback);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return SDKPlayerPrefs::GetString(key, fallback);
        } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (!Engine::PlayerPrefs::HasKey(key)) return std::nullopt;
            return SDKPlayerPrefs::GetString(key, "");
        } else {
            static_assert(std::is_same_v<T, DateTime>, "StoredKey: no stored form for this type");
            return SDKPlayerPrefs::GetDateTime(key, fallback);
        }
    }

    /// Stores `value` under the key at once.
    void Set(Argument value) const {
        if constexpr (std::is_same_v<T, int>) {
            SDKPlayerPrefs::SetInt(key, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            SDKPlayerPrefs::SetBoolean(key, value);
        } else if constexpr (std::is_same_v<T, float>) {
            Engine::PlayerPrefs::SetFloat(key, value);
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
            SDKPlayerPrefs::SetString(key, value);
        } else {
            SDKPlayerPrefs::SetDateTime(key, value);
        }
    }

private:
    const char* key;
    Absent absent;
    AbsentRead absentRead;
};

}  // namespace ZendrikSDK
