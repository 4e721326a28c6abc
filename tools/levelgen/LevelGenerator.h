#pragma once
#include <filesystem>
#include <string>
#include <vector>

/// Writes (or compares) every generated template of the plan.
class LevelGenerator {
public:
    explicit LevelGenerator(std::filesystem::path contentDir) : contentDir(std::move(contentDir)) {}

    /// Writes the default plan to content/levels/plan.txt (overwrites it).
    bool WritePlan(std::string& error);
    /// `write`: (re)writes the templates; otherwise reports files that differ.
    /// Returns false on any error or difference; `report` lists them.
    bool Run(bool write, std::vector<std::string>& report);

private:
    std::filesystem::path contentDir;
};
