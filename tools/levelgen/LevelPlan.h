#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class DesignCatalog;

/// One line of the plan: which design a level uses and how hard it is.
struct PlanEntry {
    std::string folder;  // "levels", "levelschaptercheating", ...
    int level = 0;
    bool authored = false;  // hand-made template; the generator leaves it alone
    std::string mode;       // Draw, Delete, Search, Xray, Drag
    std::string design;     // id of a design of the chapter's theme
    double difficulty = 1;  // 1 (gentle) .. 6, in tenths: the counts grow with it level by level
    unsigned seed = 0;
    bool character = false;  // an animated character stands in the level
};

/// A chapter the game can ask for: folder, level count and art theme (from the chapter table).
struct PlanChapter {
    const char* folder;
    int count;
    const char* theme;
};

/// The reviewable plan: content/levels/plan.txt, one level per line.
class LevelPlan {
public:
    static const std::vector<PlanChapter>& Chapters();

    /// Parses the plan; on failure gives nullopt and a reason with the line number.
    static std::optional<LevelPlan> Load(const std::filesystem::path& file, std::string& error);
    /// The plan the rules make (modes mixed, difficulty rising gently).
    static LevelPlan MakeDefault(const DesignCatalog& designs);
    /// The design a hand-made main-line level shows ("Delete mud_star" for level 4), so
    /// the generated levels around it do not repeat it; empty for other levels.
    static std::string AuthoredDesign(int level);
    /// A design comes back at the earliest this many levels later in its chapter.
    static constexpr int DESIGN_GAP = 15;
    bool Save(const std::filesystem::path& file) const;
    /// "2", "2.4": as the plan and the generated comments write a difficulty.
    static std::string FormatDifficulty(double difficulty);

    std::vector<PlanEntry> entries;
};
