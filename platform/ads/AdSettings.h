#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

enum class AdMode {
    /// Loads, fills and plays ads by itself on the SDK thread.
    Automatic,
    /// Nothing happens unless a test or tool says so (ScriptedAdNetwork).
    Scripted,
};

/// How the ad-mediation stand-in behaves. Times are seconds of game time,
/// so a headless run with a fixed step plays the same every time.
/// Sources, later ones winning: defaults, "ads.json" in the data folder,
/// command-line options (--ads-delay 0.5 ...).
struct AdSettings {
    double loadDelay = 2.0;            // request to loaded (or failed)
    double fillRate = 0.9;             // share of requests that load an ad, 0..1
    double precacheShare = 0.2;        // share of loaded ads that are precache ads, 0..1
    double videoSeconds = 5.0;         // a rewarded video's length
    double interstitialSeconds = 3.0;  // an interstitial's time on screen
    double retryDelay = 5.0;           // after a failed load, with automatic caching on
    double adPrice = 0.001;            // revenue the network reports per ad, in AD_CURRENCY
    std::uint32_t seed = 1;            // of the fill and precache draws
    AdMode mode = AdMode::Automatic;

    static constexpr const char* FILE_NAME = "ads.json";
    static constexpr const char* AD_CURRENCY = "USD";

    /// Reads the settings file; a missing file gives the defaults, a corrupt
    /// one (or a bad value) a developer warning and the default for it.
    static AdSettings Load(const std::filesystem::path& file);
    /// Applies the members of a JSON object over `base` (unknown keys warn).
    static AdSettings FromJson(const nlohmann::json& json, AdSettings base);
    static AdSettings FromJson(const nlohmann::json& json);

    struct OptionInfo {
        const char* name;  // "--ads-delay"
        const char* valueName;
        const char* help;
    };
    /// The command-line options, for the app's parser and --help.
    static const std::vector<OptionInfo>& Options();
    /// Applies one option ("--ads-fill", "1.0"); false with `error` set when
    /// the option is unknown or its value is out of range.
    bool ApplyOption(std::string_view option, std::string_view value, std::string& error);

    nlohmann::json ToJson() const;
};

}  // namespace Platform
