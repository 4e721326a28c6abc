/*
 * Scans the process status text line by line and parses the number after the label; a failed open
 * falls through to 0.
 */
#include "app/autoplay/ResidentMemory.h"

#include <fstream>
#include <sstream>
#include <string>

long ResidentMemory::CurrentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        long kib = 0;
        fields >> kib;
        return fields ? kib : 0;
    }
    return 0;
}
