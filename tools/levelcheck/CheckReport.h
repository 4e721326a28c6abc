#pragma once
#include <string>
#include <vector>

/// What the level checker found in one template.
struct CheckReport {
    /// Resource path, e.g. "levelschapterhuman/Level7".
    std::string path;
    /// The file that path names on disk.
    std::string file;
    /// One line per fault, in the order found; empty for a sound template.
    std::vector<std::string> problems;

    bool Broken() const { return !problems.empty(); }
    /// The faults on one line, "; " between them.
    std::string Reason() const;
    /// "<path> (<file>): <reason>", the line the tool prints for a broken template.
    std::string Line() const;
};
