#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay/AutoplayRequest.h"

/// The app's command line (the automation options are documented in the README).
struct AppOptions {
    /// Bounds of the time options: a day of game time, steps from 1 ms to 1 s.
    static constexpr double MAX_SECONDS = 86400.0;
    static constexpr double MIN_FIXED_DT = 0.001;
    static constexpr double MAX_FIXED_DT = 1.0;

    bool headless = false;
    double fixedDt = 0.0;              // 0: 1/60 headless, real time in a window
    double seconds = -1.0;             // < 0: run until the window closes
    double simulateBackground = -1.0;  // >= 0: the app goes to the background at this game time
    std::string dataDir;
    std::string scene;
    std::string script;
    std::string dumpState;
    std::string frameStats;
    std::string logLevel = "info";
    std::vector<std::pair<std::string, int>> setInts;
    std::vector<std::pair<std::string, float>> setFloats;
    std::vector<std::pair<std::string, std::string>> setTexts;
    std::string screenshot;
    std::vector<std::pair<double, std::string>> screenshotsAt;
    std::string backend;
    bool dev = false;
    bool keepData = false;  // --keep-data: autoplay's temporary data folder stays after the run
    unsigned seed = 12345;
    /// --ads-* options of the ad-mediation stand-in, as given (name, value).
    std::vector<std::pair<std::string, std::string>> adsOptions;
    /// --attribution FILE: the install's conversion data (a JSON object).
    std::string attribution;
    /// --open-link URL: the link that opened the app.
    std::string openLink;
    /// --services-platform ok|repairable|broken: the dependency check's outcome.
    std::string servicesPlatform;
    /// --advertising-id ID: an advertising identifier the desktop simulates.
    std::optional<std::string> advertisingId;
    /// --limit-ad-tracking: the desktop's advertising identifier comes with tracking limited.
    bool limitAdTracking = false;
    /// --consent-mode implied|required: replaces the build's consent mode ("" keeps it).
    std::string consentMode;
    /// --autoplay with its --chapter, --from, --to and --contact-sheet, checked.
    std::optional<AutoplayRequest> autoplay;

    /// Parses argv; on a usage error prints it and sets `exitCode`.
    static std::optional<AppOptions> Parse(int argc, char** argv, int& exitCode);
};
