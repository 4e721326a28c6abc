#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <map>

#include "platform/ads/AdSettings.h"

namespace {

// "KEY=VALUE" split at the first '='.
bool SplitAssignment(const std::string& text, std::string& key, std::string& value) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

}  // namespace

std::optional<AppOptions> AppOptions::Parse(int argc, char** argv, int& exitCode) {
    AppOptions o;
    CLI::App cli{"One-line puzzle game"};
    std::vector<std::string> ints, floats, texts, shotsAt;
    cli.add_flag("--headless", o.headless, "No window and no audio device; fixed time step");
    cli.add_option("--fixed-dt", o.fixedDt, "Fixed time step in seconds")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", o.seconds, "Run this much game time, then exit 0")->check(CLI::NonNegativeNumber);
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
    cli.add_option("--screenshot-at", shotsAt, "S FILE: write the frame at game time S")->expected(2)->take_all();
    cli.add_option("--backend", o.backend, "Base address of the backend service");
    cli.add_flag("--dev", o.dev, "Developer options (the menu's level jump)");
    cli.add_option("--seed", o.seed, "Seed of the random source");
    bool autoplay = false;
    std::string chapter = "Max", contactSheet;
    int from = 1, to = 0;
    cli.add_flag("--autoplay", autoplay, "Play levels through touches, as a player would");
    auto* chapterOption =
        cli.add_option("--chapter", chapter, "Autoplay: Max, Cheating, Human, Circle or Around (default Max)");
    auto* fromOption = cli.add_option("--from", from, "Autoplay: first level (default 1)");
    auto* toOption = cli.add_option("--to", to, "Autoplay: last level (default the chapter's last)");
    auto* sheetOption = cli.add_option("--contact-sheet", contactSheet,
                                       "Autoplay: folder for a screenshot per won level and index.html");
    std::map<std::string, std::string> adsValues;
    for (const auto& info : Platform::AdSettings::Options())
        cli.add_option(info.name, adsValues[info.name], info.help)->type_name(info.valueName);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = cli.exit(e);
        if (exitCode == 0) return std::nullopt;  // --help
        exitCode = 2;
        return std::nullopt;
    }
    auto bad = [&](const std::string& what) {
        std::cerr << what << "\n";
        exitCode = 2;
        return std::nullopt;
    };
    for (const auto& a : ints) {
        std::string k, v;
        if (!SplitAssignment(a, k, v)) return bad("--set-int needs KEY=VALUE: " + a);
        try {
            std::size_t used = 0;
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
        try {
            std::size_t used = 0;
            const float value = std::stof(v, &used);
            if (used != v.size()) return bad("--set-float value is not a number: " + a);
            o.setFloats.emplace_back(k, value);
        } catch (const std::exception&) {
            return bad("--set-float value is not a number: " + a);
        }
    }
    for (const auto& a : texts) {
        std::string k, v;
        if (!SplitAssignment(a, k, v)) return bad("--set-text needs KEY=VALUE: " + a);
        o.setTexts.emplace_back(k, v);
    }
    if (autoplay) {
        std::string error;
        o.autoplay = AutoplayRequest::Make(chapter, from, to, contactSheet, error);
        if (!o.autoplay) return bad(error);
    } else {
        for (const auto* option : {chapterOption, fromOption, toOption, sheetOption})
            if (option->count() > 0) return bad(option->get_name() + " needs --autoplay");
    }
    for (const auto& info : Platform::AdSettings::Options())
        if (cli.count(info.name) > 0) o.adsOptions.emplace_back(info.name, adsValues[info.name]);
    for (std::size_t i = 0; i + 1 < shotsAt.size(); i += 2) {
        try {
            o.screenshotsAt.emplace_back(std::stod(shotsAt[i]), shotsAt[i + 1]);
        } catch (const std::exception&) {
            return bad("--screenshot-at needs S FILE");
        }
    }
    return o;
}
