#pragma once
#include <filesystem>
#include <string>
#include <vector>

/// Checks the menu scene's chapter buttons against the chapter table: each
/// themed chapter has one button, whose completion bound (`levelMax`) is the
/// chapter's level count + 1, the stored number after its last level.
class MenuBoundsCheck {
public:
    /// One line per fault, naming the scene file; empty when the menu agrees.
    static std::vector<std::string> Check(const std::filesystem::path& menuScene);
};
