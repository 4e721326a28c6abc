// ads.json of the ad-mediation stand-in (as AdSettings::Load reads it once
// the file is in memory), and one --ads-* option: the first line names it,
// the rest is its value.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/data/JsonLimits.h"
#include "platform/ads/AdSettings.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = FuzzSupport::Text(data, size);
    std::string error;
    if (auto json = Engine::JsonLimits::Parse(text, "ads.json", error); json && json->is_object()) {
        const Platform::AdSettings settings = Platform::AdSettings::FromJson(*json);
        // Every number that got through is one the network can run with.
        for (double value : {settings.loadDelay, settings.fillRate, settings.precacheShare, settings.videoSeconds,
                             settings.interstitialSeconds, settings.retryDelay}) {
            if (!std::isfinite(value) || value < 0) __builtin_trap();
        }
    }
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos) {
        Platform::AdSettings settings;
        settings.ApplyOption(text.substr(0, newline), text.substr(newline + 1), error);
        if (!std::isfinite(settings.retryDelay) || !std::isfinite(settings.fillRate)) __builtin_trap();
    }
    return 0;
}
