#pragma once
#include <string>

/// What autoplay measured for one won level.
struct LevelResult {
    int level = 0;
    std::string path;             // "levels/Level12"
    double gameSecondsToWin = 0;  // from the level's report to its win, game time
    double switchMs = -1;         // wall time from the Next tap to this level's report; < 0 for the first level
    long rssKiB = 0;              // resident memory when the level reported itself
    std::string screenshot;       // file name in the contact sheet folder, empty without one
};
