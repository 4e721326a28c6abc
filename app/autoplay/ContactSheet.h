#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay/LevelResult.h"

/// The --contact-sheet folder: one screenshot per won level, an index.html
/// that shows them as a captioned grid, and autoplay.csv with the figures.
class ContactSheet {
public:
    explicit ContactSheet(std::filesystem::path folder) : folder(std::move(folder)) {}

    /// Creates the folder; false with a log line when it cannot.
    bool Prepare() const;
    /// "<folder>_Level<N>.png" for a level path "folder/LevelN".
    static std::string ShotName(const std::string& levelPath);
    std::filesystem::path ShotPath(const std::string& levelPath) const { return folder / ShotName(levelPath); }
    /// Writes index.html and autoplay.csv for the levels so far; false with a log line on failure.
    bool Write(const std::vector<LevelResult>& results) const;

private:
    std::filesystem::path folder;
};
