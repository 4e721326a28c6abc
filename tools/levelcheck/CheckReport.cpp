/*
 * Joins a level's faults into the one line of text printed for it.
 */
#include "tools/levelcheck/CheckReport.h"

std::string CheckReport::Reason() const {
    std::string out;
    for (const std::string& p : problems) {
        if (!out.empty()) out += "; ";
        out += p;
    }
    return out;
}

std::string CheckReport::Line() const { return path + " (" + file + "): " + Reason(); }
