#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace PlatformTest {

/// An empty temporary folder for one test, removed with everything in it.
class TempFolder {
public:
    /// The folder's name is `prefix` and six random characters.
    explicit TempFolder(const std::string& prefix = "platform-test-") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

}  // namespace PlatformTest
