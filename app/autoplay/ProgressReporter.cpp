/*
 * Formats autoplay's progress and closing figures for two streams. LevelWon either redraws one
 * line in place or adds a line per level, and lineOpen remembers that a redrawn line still lacks
 * its line end. Summary calls Finish first, so its text does not run on from the bar.
 */
#include "app/autoplay/ProgressReporter.h"

#include <algorithm>
#include <cstdio>

namespace {
std::string FixedDecimals(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}
}  // namespace

// Integer division rounds down: 3 of 8 fills 60 / 8 = 7 of the 20 places. The clamp keeps both
// string lengths from going negative, and a total of zero gives a full bar.
std::string ProgressReporter::Bar(int done, int total) {
    const int filled = total > 0 ? std::clamp(done * BAR_WIDTH / total, 0, BAR_WIDTH) : BAR_WIDTH;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.') + "]";
}

void ProgressReporter::LevelWon(int done, const LevelResult& last) {
    const std::string line = Bar(done, total) + " " + std::to_string(done) + "/" + std::to_string(total) + " " +
                             last.path + " won in " + FixedDecimals(last.gameSecondsToWin, 1) + " s";
    if (terminal) {
        // Clear what a longer earlier line left behind.
        progress << '\r' << line << "\x1b[K" << std::flush;
        lineOpen = true;
    } else {
        progress << line << " (switch "
                 << (last.switchMs < 0 ? std::string("-") : FixedDecimals(last.switchMs, 1) + " ms") << ", rss "
                 << last.rssKiB << " KiB)\n"
                 << std::flush;
    }
}

// Clearing lineOpen makes a repeated call harmless, so Summary may call this after the caller
// already has.
void ProgressReporter::Finish() {
    if (lineOpen) progress << '\n' << std::flush;
    lineOpen = false;
}

void ProgressReporter::Summary(const std::vector<LevelResult>& results, double wallSeconds) {
    Finish();
    summary << "autoplay: " << results.size() << " of " << total << " levels won in " << FixedDecimals(wallSeconds, 1)
            << " s wall time";
    // The rate is left out when no time was measured, which avoids dividing by zero.
    if (wallSeconds > 0)
        summary << " (" << FixedDecimals(static_cast<double>(results.size()) / wallSeconds, 1) << " levels/s)";
    summary << "\n";
    if (results.empty()) return;

    double totalGame = 0;
    // Points into the caller's list, which is not empty here and does not change during the loop.
    // On a tie the earlier level stays.
    const LevelResult* slowest = &results.front();
    double worstSwitch = -1, switchSum = 0;
    int switches = 0;
    for (const LevelResult& r : results) {
        totalGame += r.gameSecondsToWin;
        if (r.gameSecondsToWin > slowest->gameSecondsToWin) slowest = &r;
        // Levels not reached through Next carry a negative time and are left out. Times of -1, 30
        // and 50 give a worst of 50 and a mean of 40 over 2 switches.
        if (r.switchMs >= 0) {
            worstSwitch = std::max(worstSwitch, r.switchMs);
            switchSum += r.switchMs;
            ++switches;
        }
    }
    summary << "game time to win: total " << FixedDecimals(totalGame, 1) << " s, slowest "
            << FixedDecimals(slowest->gameSecondsToWin, 2) << " s (" << slowest->path << ")\n";
    if (switches > 0)
        summary << "level switch: worst " << FixedDecimals(worstSwitch, 2) << " ms, mean "
                << FixedDecimals(switchSum / switches, 2) << " ms over " << switches << " switches\n";
    else summary << "level switch: none (one level)\n";
    const long first = results.front().rssKiB;
    const long last = results.back().rssKiB;
    summary << "resident memory: " << first << " KiB at the first level, " << last << " KiB at the last";
    // The change is relative to the first level: from 1000 to 1100 KiB prints +10.0%. A falling
    // value brings its own minus sign, and a first reading of 0 prints no percentage.
    if (first > 0)
        summary << " (" << (last >= first ? "+" : "") << FixedDecimals(100.0 * (last - first) / first, 1) << "%)";
    summary << "\n";
}
