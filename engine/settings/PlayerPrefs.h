#pragma once
#include <string>
#include <string_view>

namespace Engine {

class SettingsStore;

/// The game's persistent key-value store of integers, floats and texts.
/// A thin static facade over the SettingsStore bound by the running World.
/// Reads are served from memory; every write is durable when the call returns.
/// Each key holds one type: reading it as another type gives the default.
/// With no store bound (plain unit tests) calls act on a memory-only store.
/// Main thread only.
class PlayerPrefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    /// Writes are already durable when the disk takes them; this retries the
    /// ones that failed (read-only folder, full disk) and are still pending.
    static void Save();

    /// The store calls go to; never null (falls back to a memory-only store).
    static SettingsStore& Store();
    /// Binds the store the facade uses (the World does this); nullptr unbinds.
    /// The store must outlive its binding.
    static void Bind(SettingsStore* store);
};

}  // namespace Engine
