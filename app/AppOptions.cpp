/*
 * Turns the command line into an AppOptions value, or into an exit code when the program should
 * not start. CLI11 fills the plain options directly, while numbers with a range and KEY=VALUE
 * pairs are taken as text and checked after the parse, so a message can quote what was typed. The
 * first failed check prints one line to stderr and ends the parse. An empty result comes with
 * exitCode 0 after a help request and 2 after bad input; on success exitCode is not touched.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>

#include "engine/data/NumberText.h"
#include "platform/ads/AdSettings.h"

namespace {

// "KEY=VALUE" split at the first '='.
bool SplitAssignment(const std::string& text, std::string& key, std::string& value) {
    // Only the first '=' splits, so "A=B=C" gives the key "A" and the value "B=C". An empty value
    // is accepted, an empty key is not: "=5" is refused.
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

// The whole text as a finite number ("nan", "inf" and trailing junk refused).
bool ParseFinite(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = Engine::NumberText::Parse(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Formats limits for messages through a stream, which prints 1 as "1"; std::to_string would print
// "1.000000".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

std::optional<AppOptions> AppOptions::Parse(int argc, char** argv, int& exitCode) {
    AppOptions o;
    CLI::App cli{"One-line puzzle game"};
    std::vector<std::string> ints, floats, texts, shotsAt;
    std::string fixedDt, seconds, background;
    cli.add_flag("--headless", o.headless, "No window and no audio device; fixed time step");
    auto* fixedDtOption = cli.add_option("--fixed-dt", fixedDt, "Fixed time step in seconds (0.001 to 1)");
    auto* secondsOption = cli.add_option("--seconds", seconds, "Run this much game time (at most 86400), then exit 0");
    auto* backgroundOption =
        cli.add_option("--simulate-background", background,
                       "At this game time the app goes to the background and the run ends as a phone would end it");
    cli.add_option("--data-dir", o.dataDir, "Persistent data folder");
    cli.add_option("--scene", o.scene, "Start scene (default: the first scene)");
    cli.add_option("--script", o.script, "Automation script to play");
    cli.add_option("--dump-state", o.dumpState, "Write the state as JSON at exit");
    cli.add_option("--frame-stats", o.frameStats, "Write per-frame main-thread and render times as JSON at exit");
    cli.add_option("--log-level", o.logLevel, "trace, debug, info, warning, error or off");
    cli.add_option("--set-int", ints, "KEY=VALUE stored before the first scene loads");
    cli.add_option("--set-float", floats, "KEY=VALUE stored before the first scene loads");
    cli.add_option("--set-text", texts, "KEY=VALUE stored before the first scene loads");
    cli.add_option("--screenshot", o.screenshot, "Write the last frame as PNG at exit");
    // Each use takes two values, and repeated uses collect in one flat list: "1 a.png" and then "2
    // b.png" give four texts, which the loop at the end reads in pairs.
    cli.add_option("--screenshot-at", shotsAt, "S FILE: write the frame at game time S")->expected(2)->take_all();
    cli.add_option("--backend", o.backend, "Base address of the backend service");
    cli.add_flag("--dev", o.dev, "Developer options (the menu's level jump)");
    cli.add_option("--seed", o.seed, "Seed of the random source");
    cli.add_option("--attribution", o.attribution, "JSON object file: the install's conversion data (default organic)");
    cli.add_option("--open-link", o.openLink, "A link that opened the app");
    cli.add_option("--services-platform", o.servicesPlatform, "Services platform check: ok, repairable or broken")
        ->check(CLI::IsMember({"ok", "repairable", "broken"}));
    std::string advertisingId;
    auto* advertisingOption =
        cli.add_option("--advertising-id", advertisingId, "An advertising identifier for the desktop to give");
    cli.add_flag("--limit-ad-tracking", o.limitAdTracking, "The desktop reports that the device limits ad tracking");
    cli.add_option("--consent-mode", o.consentMode, "Privacy consent mode in place of the build's: implied or required")
        ->check(CLI::IsMember({"implied", "required"}));
    bool autoplay = false;
    std::string chapter = "Max", contactSheet;
    // A last level of 0 means that --to was not given.
    int from = 1, to = 0;
    cli.add_flag("--autoplay", autoplay, "Play levels through touches, as a player would");
    auto* chapterOption =
        cli.add_option("--chapter", chapter, "Autoplay: Max, Cheating, Human, Circle or Around (default Max)");
    auto* fromOption = cli.add_option("--from", from, "Autoplay: first level (default 1)");
    auto* toOption = cli.add_option("--to", to, "Autoplay: last level (default the chapter's last)");
    auto* keepOption = cli.add_flag("--keep-data", o.keepData, "Autoplay: keep the temporary data folder");
    auto* sheetOption = cli.add_option("--contact-sheet", contactSheet,
                                       "Autoplay: folder for a screenshot per won level and index.html");
    // CLI11 keeps a reference to each value until the parse. Map entries stay where they are when
    // more are inserted, so those references hold; strings in a growing vector would move.
    std::map<std::string, std::string> adsValues;
    for (const auto& info : Platform::AdSettings::Options())
        cli.add_option(info.name, adsValues[info.name], info.help)->type_name(info.valueName);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help or the error and returns CLI11's own code, which differs by kind of
        // error; anything but 0 becomes 2.
        exitCode = cli.exit(e);
        if (exitCode == 0) return std::nullopt;  // --help
        exitCode = 2;
        return std::nullopt;
    }
    // The result is std::nullopt, so a failed check can print, set the exit code and leave Parse
    // in one return statement.
    auto bad = [&](const std::string& what) {
        std::cerr << what << "\n";
        exitCode = 2;
        return std::nullopt;
    };
    // Checked only if given; otherwise the text is empty and would be refused, while the member's
    // default should stand. Both limits are themselves accepted.
    if (fixedDtOption->count() > 0) {
        if (!ParseFinite(fixedDt, o.fixedDt) || o.fixedDt < MIN_FIXED_DT || o.fixedDt > MAX_FIXED_DT)
            return bad("--fixed-dt needs a number of seconds from " + Number(MIN_FIXED_DT) + " to " +
                       Number(MAX_FIXED_DT) + ": " + fixedDt);
    }
    if (backgroundOption->count() > 0) {
        if (!ParseFinite(background, o.simulateBackground) || o.simulateBackground < 0 ||
            o.simulateBackground > MAX_SECONDS)
            return bad("--simulate-background needs a number of seconds from 0 to " + Number(MAX_SECONDS) + ": " +
                       background);
    }
    if (secondsOption->count() > 0) {
        // ParseFinite has to come first: a NaN is neither below 0 nor above the maximum, so the
        // two comparisons alone would let it through.
        if (!ParseFinite(seconds, o.seconds) || o.seconds < 0 || o.seconds > MAX_SECONDS)
            return bad("--seconds needs a number of seconds from 0 to " + Number(MAX_SECONDS) + ": " + seconds);
    }
    for (const auto& a : ints) {
        std::string k, v;
        if (!SplitAssignment(a, k, v)) return bad("--set-int needs KEY=VALUE: " + a);
        try {
            std::size_t used = 0;
            // std::stoi stops at the first character that is not part of the number: "12x" gives
            // 12 with used at 2, and the length of 3 shows the rest. Text without a number and
            // values too large for an int throw, and the catch gives them the same message.
            const int value = std::stoi(v, &used);
            if (used != v.size()) return bad("--set-int value is not an integer: " + a);
            o.setInts.emplace_back(k, value);
        } catch (const std::exception&) {
            return bad("--set-int value is not an integer: " + a);
        }
    }
    for (const auto& a : floats) {
        std::string k, v;
        if (!SplitAssignment(a, k, v)) return bad("--set-float needs KEY=VALUE: " + a);
        double value = 0;
        // The range is checked before the cast, because converting a double outside float's range
        // is undefined. 1e39 is a finite double but lies above float's maximum of about 3.4e38.
        if (!ParseFinite(v, value) || std::fabs(value) > std::numeric_limits<float>::max())
            return bad("--set-float value is not a finite number: " + a);
        o.setFloats.emplace_back(k, static_cast<float>(value));
    }
    for (const auto& a : texts) {
        std::string k, v;
        if (!SplitAssignment(a, k, v)) return bad("--set-text needs KEY=VALUE: " + a);
        o.setTexts.emplace_back(k, v);
    }
    // A given 0 would look the same as no --to at all, so it is refused here, with or without
    // --autoplay.
    if (toOption->count() > 0 && to < 1) return bad("--to must be at least 1, got " + std::to_string(to));
    if (autoplay) {
        std::string error;
        o.autoplay = AutoplayRequest::Make(chapter, from, to, contactSheet, error);
        if (!o.autoplay) return bad(error);
    } else {
        // These options act only on autoplay, so giving one without it is an error instead of
        // being silently ignored. The test is count(), not the value, since the chapter and first
        // level have defaults that could also be typed.
        for (const auto* option : {chapterOption, fromOption, toOption, sheetOption, keepOption})
            if (option->count() > 0) return bad(option->get_name() + " needs --autoplay");
    }
    if (advertisingOption->count() > 0) o.advertisingId = advertisingId;
    // adsValues has an entry for each option, given or not, so count() decides which are passed
    // on. They follow the order of Options(), not that of the command line.
    for (const auto& info : Platform::AdSettings::Options())
        if (cli.count(info.name) > 0) o.adsOptions.emplace_back(info.name, adsValues[info.name]);
    // Steps through time and file pairs; the bound keeps i + 1 inside the list. Shots stay in the
    // order typed and are not sorted by time.
    for (std::size_t i = 0; i + 1 < shotsAt.size(); i += 2) {
        double at = 0;
        if (!ParseFinite(shotsAt[i], at) || at < 0 || at > MAX_SECONDS)
            return bad("--screenshot-at needs S FILE with S from 0 to " + Number(MAX_SECONDS) + ": " + shotsAt[i]);
        o.screenshotsAt.emplace_back(at, shotsAt[i + 1]);
    }
    return o;
}
