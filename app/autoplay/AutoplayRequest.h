#pragma once
#include <optional>
#include <string>

#include "shell/Chapter.h"

/// What --autoplay is asked to play: a chapter's levels `from`..`to`
/// (inclusive), and where to put the contact sheet (empty: none).
struct AutoplayRequest {
    Chapter chapter = Chapter::Max;
    int from = 1;
    int to = 1;
    std::string contactSheet;

    /// Checks the options as given on the command line (`to` <= 0: the
    /// chapter's last level). On a bad value returns nullopt and sets `error`.
    static std::optional<AutoplayRequest> Make(const std::string& chapterName, int from, int to,
                                               const std::string& contactSheet, std::string& error);
    /// The level count of the chapter, from the game's chapter table.
    static int LevelCount(Chapter chapter);
};
