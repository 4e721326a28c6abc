/*
 * Gives static, typed access to a single settings store: the bound one, or a private fallback
 * while none is bound. Reads look into the store's map and writes go through its setters. Bind
 * should come before the first use, since values already written to the fallback are not carried
 * over.
 */
#include "engine/settings/PlayerPrefs.h"

#include "engine/settings/SettingsStore.h"

namespace Engine {
namespace {

// Not owned: the store must outlive its binding, and binding null returns to the fallback.
SettingsStore* boundStore = nullptr;

// Reads straight from the store's map: no copy of the variant per read.
template <typename T>
const T* Find(std::string_view key) {
    const auto& all = PlayerPrefs::Store().All();
    const auto it = all.find(key);
    // A value held under another type also gives null, so GetFloat on a key stored as int returns
    // the default without converting. The pointer aims into the map, so callers copy the value at
    // once.
    return it == all.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

SettingsStore& PlayerPrefs::Store() {
    if (boundStore) return *boundStore;
    // A function-local static is created once even if threads race to it.
    static SettingsStore fallback;
    return fallback;
}

void PlayerPrefs::Bind(SettingsStore* store) { boundStore = store; }

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int* value = Find<int>(key);
    return value ? *value : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Store().Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Store().Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Store().Set(key, std::string(value)); }
bool PlayerPrefs::HasKey(std::string_view key) { return Store().Has(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().Delete(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }
void PlayerPrefs::Save() { Store().Flush(); }

}  // namespace Engine
