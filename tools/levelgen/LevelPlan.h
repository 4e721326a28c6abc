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
    int difficulty = 1;     // 1 (gentle) .. 6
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
    bool Save(const std::filesystem::path& file) const;

    std::vector<PlanEntry> entries;
};
