/*
 * Makes a uniquely named temporary folder and deletes it with its contents on destruction, unless
 * it was asked to stay. An empty path means that no folder was made, and the destructor then does
 * nothing.
 */
#include "app/autoplay/AutoplayDataFolder.h"

#include <cstdlib>
#include <iostream>
#include <system_error>

AutoplayDataFolder::~AutoplayDataFolder() {
    if (path.empty()) return;
    if (keep) {
        std::cerr << "autoplay: data folder kept: " << path.string() << "\n";
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) std::cerr << "autoplay: cannot remove the data folder " << path.string() << ": " << ec.message() << "\n";
}

bool AutoplayDataFolder::Create(bool keepFolder, std::string& error) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string dir = ((ec ? std::filesystem::path("/tmp") : base) / "onelinepuzzle-autoplay-XXXXXX").string();
    // Replaces the six X characters in place, so dir holds the real name afterwards.
    if (!mkdtemp(dir.data())) {
        error = "autoplay: cannot create a temporary data folder";
        return false;
    }
    path = dir;
    keep = keepFolder;
    return true;
}
