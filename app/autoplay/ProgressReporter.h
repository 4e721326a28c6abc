#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "app/autoplay/LevelResult.h"

/// Autoplay's terminal output: a progress bar on the error stream (redrawn
/// in place on a terminal, one line per level otherwise) and the summary
/// on the output stream.
class ProgressReporter {
public:
    static constexpr int BAR_WIDTH = 20;

    ProgressReporter(int total, bool terminal, std::ostream& progress, std::ostream& summary)
        : total(total), terminal(terminal), progress(progress), summary(summary) {}

    /// `done` levels of `total` are won, the last one being `last`.
    void LevelWon(int done, const LevelResult& last);
    /// Ends the bar's line (on a terminal) before other output.
    void Finish();
    /// The summary of everything won; `wallSeconds` is the whole run.
    void Summary(const std::vector<LevelResult>& results, double wallSeconds);
    /// "[#####.....]" for done of total.
    static std::string Bar(int done, int total);

private:
    int total;
    bool terminal;
    bool lineOpen = false;
    std::ostream& progress;
    std::ostream& summary;
};
