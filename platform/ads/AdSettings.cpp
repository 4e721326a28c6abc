/*
 * Turns a JSON file and command-line options into AdSettings, checking both against the same
 * limits. The NUMBERS table ties a numeric setting's JSON key, option name, range and struct
 * member together, and FromJson, ApplyOption and ToJson loop over it; seed and mode are handled
 * beside those loops. Load falls back to the defaults when the file cannot be used, while FromJson
 * keeps the old value of just the setting that is wrong. Problems in JSON are logged as warnings,
 * those in options go back to the caller as text.
 */
#include "platform/ads/AdSettings.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/data/JsonLimits.h"

#include "engine/data/NumberText.h"
#include "engine/log/Debug.h"

namespace Platform {
namespace {

// Indexed by AdMode in ToJson, so the order must match the enum: Automatic is 0, "auto".
constexpr const char* MODE_NAMES[] = {"auto", "scripted"};

bool ParseDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = Engine::NumberText::Parse(text.data(), end, out);
    // The whole text must be the number: for "2s" the parse ends before the s, ptr is not end and
    // the value is refused.
    return ec == std::errc() && ptr == end;
}

// Writes out only on a match, so callers can pass the live setting and keep it on failure.
bool ParseMode(std::string_view text, AdMode& out) {
    if (text == MODE_NAMES[0]) out = AdMode::Automatic;
    else if (text == MODE_NAMES[1]) out = AdMode::Scripted;
    else return false;
    return true;
}

struct Range {
    double min;
    double max;
};

// One numeric setting: its JSON key, option name, allowed range and member.
struct NumberSetting {
    const char* key;
    const char* option;
    Range range;
    // A pointer to member, applied as base.*n.member, lets one loop write to different fields.
    double AdSettings::*member;
};

// 86400 seconds, the longest time a setting may have.
constexpr double FOREVER = 24.0 * 3600.0;
// A new numeric setting needs a row here and an entry in Options, which lists names and help
// separately.
const NumberSetting NUMBERS[] = {
    {"loadDelay", "--ads-delay", {0.0, FOREVER}, &AdSettings::loadDelay},
    {"fillRate", "--ads-fill", {0.0, 1.0}, &AdSettings::fillRate},
    {"precacheShare", "--ads-precache", {0.0, 1.0}, &AdSettings::precacheShare},
    {"videoSeconds", "--ads-video", {0.0, FOREVER}, &AdSettings::videoSeconds},
    {"interstitialSeconds", "--ads-interstitial", {0.0, FOREVER}, &AdSettings::interstitialSeconds},
    {"retryDelay", "--ads-retry", {0.0, FOREVER}, &AdSettings::retryDelay},
    {"adPrice", "--ads-price", {0.0, 1000.0}, &AdSettings::adPrice},
};

// Both ends count, and NaN fails the comparisons, so it is refused.
bool InRange(double v, Range r) { return v >= r.min && v <= r.max; }

std::string RangeText(Range r) { return "[" + std::to_string(r.min) + ", " + std::to_string(r.max) + "]"; }

}  // namespace

AdSettings AdSettings::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // The error code overload does not throw; a missing file, or a check that fails, gives the
    // defaults without a warning.
    if (!std::filesystem::exists(file, ec)) return {};
    std::ifstream in(file);
    if (!in) {
        Engine::Debug::LogWarning("ads settings " + file.string() + ": cannot be read; using the defaults");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto json = Engine::JsonLimits::Parse(text.str(), "ads settings " + file.string(), error);
    if (!json) {
        Engine::Debug::LogWarning(error + "; using the defaults");
        return {};
    }
    if (!json->is_object()) {
        Engine::Debug::LogWarning("ads settings " + file.string() + ": not a JSON object; using the defaults");
        return {};
    }
    return FromJson(*json);
}

// Works on its own copy of base and overwrites a member only with a value that passes:
// {"fillRate": 1.5, "adPrice": 2} leaves fillRate as it was and sets adPrice to 2.
AdSettings AdSettings::FromJson(const nlohmann::json& json, AdSettings base) {
    if (!json.is_object()) {
        Engine::Debug::LogWarning("ads settings: not a JSON object; ignored");
        return base;
    }
    for (const auto& [key, value] : json.items()) {
        bool known = false;
        for (const auto& n : NUMBERS) {
            if (key != n.key) continue;
            known = true;
            if (value.is_number() && InRange(value.get<double>(), n.range)) base.*n.member = value.get<double>();
            else
                Engine::Debug::LogWarning("ads settings: \"" + key + "\" must be a number in " + RangeText(n.range) +
                                          "; keeping " + std::to_string(base.*n.member));
        }
        if (key == "seed") {
            known = true;
            // Compared at 64 bits before narrowing, or 4294967296 would turn into 0. Negative and
            // fractional numbers are not unsigned and fail the first test.
            if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX)
                base.seed = value.get<std::uint32_t>();
            else Engine::Debug::LogWarning("ads settings: \"seed\" must be a non-negative 32-bit integer; ignored");
        } else if (key == "mode") {
            known = true;
            if (!value.is_string() || !ParseMode(value.get<std::string>(), base.mode))
                Engine::Debug::LogWarning("ads settings: \"mode\" must be \"auto\" or \"scripted\"; ignored");
        }
        if (!known) Engine::Debug::LogWarning("ads settings: unknown key \"" + key + "\" ignored");
    }
    return base;
}

AdSettings AdSettings::FromJson(const nlohmann::json& json) { return FromJson(json, AdSettings{}); }

const std::vector<AdSettings::OptionInfo>& AdSettings::Options() {
    static const std::vector<OptionInfo> options = {
        {"--ads-delay", "S", "Seconds from an ad request to loaded or failed (default 2)"},
        {"--ads-fill", "F", "Share of ad requests that load an ad, 0..1 (default 0.9)"},
        {"--ads-precache", "F", "Share of loaded ads that are precache ads, 0..1 (default 0.2)"},
        {"--ads-video", "S", "Length of a rewarded video in seconds (default 5)"},
        {"--ads-interstitial", "S", "Seconds an interstitial stays on screen (default 3)"},
        {"--ads-retry", "S", "Seconds before a failed load is retried (default 5)"},
        {"--ads-price", "USD", "Revenue the network reports per ad, in USD (default 0.001)"},
        {"--ads-seed", "N", "Seed of the ad network's fill and precache draws (default 1)"},
        {"--ads-mode", "MODE", "auto (loads by itself) or scripted (only tests drive it)"},
    };
    return options;
}

// Sets at most one member, and only after its value has passed; on failure the settings stay
// unchanged. For example, "--ads-fill" with "0.5" meets its NUMBERS row, parses to 0.5, lies in
// [0, 1] and lands in fillRate.
bool AdSettings::ApplyOption(std::string_view option, std::string_view value, std::string& error) {
    for (const auto& n : NUMBERS) {
        if (option != n.option) continue;
        double v = 0;
        if (!ParseDouble(value, v) || !InRange(v, n.range)) {
            error = std::string(option) + " needs a number in " + RangeText(n.range) + ": " + std::string(value);
            return false;
        }
        this->*n.member = v;
        return true;
    }
    if (option == "--ads-seed") {
        std::uint32_t v = 0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = Engine::NumberText::Parse(value.data(), end, v);
        if (value.empty() || ec != std::errc() || ptr != end) {
            error = "--ads-seed needs a non-negative 32-bit integer: " + std::string(value);
            return false;
        }
        seed = v;
        return true;
    }
    if (option == "--ads-mode") {
        if (!ParseMode(value, mode)) {
            error = "--ads-mode needs auto or scripted: " + std::string(value);
            return false;
        }
        return true;
    }
    error = "unknown ads option " + std::string(option);
    return false;
}

// Uses the keys FromJson reads, so the result can be loaded again.
nlohmann::json AdSettings::ToJson() const {
    nlohmann::json j;
    for (const auto& n : NUMBERS) j[n.key] = this->*n.member;
    j["seed"] = seed;
    j["mode"] = MODE_NAMES[static_cast<int>(mode)];
    return j;
}

}  // namespace Platform
