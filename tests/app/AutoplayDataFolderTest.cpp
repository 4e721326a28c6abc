/*
 * Runs the real app through the shell with a private TMPDIR and looks at what remains there:
 * nothing after a plain autoplay run, one data folder when asked to keep it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

// Plays one level with the real app, its temporary folder under `tmp`.
int PlayOneLevel(const fs::path& tmp, const std::string& extra) {
    const std::string command = "TMPDIR='" + tmp.string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                GAME_BINARY_DIR
                                "/app' --headless --autoplay --chapter Around --from 1 --to 1 "
                                "--log-level off " +
                                extra + " >/dev/null 2>&1";
    // This is the raw status from the shell, not a plain exit code; the test relies only on 0
    // meaning success.
    return std::system(command.c_str());
}

TEST(AutoplayDataFolderTest, TheTemporaryDataFolderGoesAtExitUnlessKept) {
    // The process id separates test runs going on at the same time.
    const fs::path tmp = fs::temp_directory_path() / ("autoplay-tmp-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);

    // Must stop the test on failure: an app that never started would leave the folder empty too.
    ASSERT_EQ(PlayOneLevel(tmp, ""), 0);
    EXPECT_TRUE(Entries(tmp).empty());

    // The folder was empty before this run, so the single entry found next is its own.
    ASSERT_EQ(PlayOneLevel(tmp, "--keep-data"), 0);
    const auto kept = Entries(tmp);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(fs::exists(kept[0] / "settings.sqlite")) << kept[0];
    fs::remove_all(tmp);
}

}  // namespace
