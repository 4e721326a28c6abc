/*
 * Saves a file into the data folder by filling a ".partial" neighbour first and renaming it over
 * the final name. Failures come back in the result's error text instead of being thrown by the
 * file calls that take an error code.
 */
#include "engine/app/UserFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/app/Application.h"
#include "engine/log/Debug.h"

namespace Engine {

UserFiles::Saved UserFiles::Save(std::string_view fileName, std::string_view bytes) {
    if (!IsPlainName(fileName)) return {false, "", "not a plain file name"};
    const std::filesystem::path folder = Application::PersistentDataPath();
    const std::filesystem::path target = folder / std::string(fileName);
    const std::filesystem::path partial = folder / (std::string(fileName) + ".partial");
    std::error_code ec;
    // The error code is not looked at here: without a folder the stream below fails to open, and
    // the check after the flush reports it.
    std::filesystem::create_directories(folder, ec);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out first, so a full disk shows up in the check.
        out.flush();
        if (!out) {
            std::filesystem::remove(partial, ec);
            Debug::LogWarning("UserFiles: could not write " + partial.string());
            return {false, "", "could not write " + partial.string()};
        }
    }
    // A whole file or the earlier one: never half a copy under the final name.
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return {false, "", "could not write " + target.string()};
    }
    return {true, target.string(), ""};
}

}  // namespace Engine
