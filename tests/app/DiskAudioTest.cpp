// A real window under a virtual display, with SDL's disk audio driver as the
// device: the win of level 1, played by a script, must reach the audio stream.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// The mixer's device format: 44.1 kHz, 16-bit, stereo.
constexpr double FRAMES_PER_SECOND = 44100.0;
constexpr int CHANNELS = 2;
// The script releases its winning stroke at 5.72 s of game time (5 s of
// splash and level, then 36 moves of 0.02 s); the window runs in real time.
constexpr double WIN_AT = 5.72;

bool HaveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

double Rms(const std::vector<std::int16_t>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * FRAMES_PER_SECOND) * CHANNELS;
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * FRAMES_PER_SECOND) * CHANNELS);
    if (begin >= end) return -1.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

}  // namespace

TEST(DiskAudioTest, TheWinClipOfLevelOneReachesTheAudioDevice) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::temp_directory_path() / ("disk_audio_test_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "data");
    const fs::path stream = dir / "audio.raw", state = dir / "state.json";
    // Under the address sanitizer the window system's libraries (D-Bus, Mesa)
    // leak a little at exit; that is not the game's, so the leak check is off
    // for this one windowed process.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk "
        "SDL_DISKAUDIOFILE=\"" +
        stream.string() + "\" GAME_COOKED_DIR=\"" + std::string(GAME_BINARY_DIR) +
        "/content\" xvfb-run -a -s \"-screen 0 720x1280x24\" \"" + GAME_BINARY_DIR + "/app\" --data-dir \"" +
        (dir / "data").string() + "\" --set-int mMusic=0 --script \"" + GAME_SOURCE_DIR +
        "/tests/app/scripts/win-level-1.txt\" --seconds 7.5 --dump-state \"" + state.string() +
        "\" --log-level error > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The script won the level: progress points at level 2.
    std::ifstream stateIn(state);
    const auto dumped = nlohmann::json::parse(stateIn, nullptr, false);
    ASSERT_FALSE(dumped.is_discarded());
    EXPECT_EQ(dumped["scene"], "GamePlay");
    EXPECT_EQ(dumped["settings"]["mLevelMax"], 2);

    std::ifstream in(stream, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    ASSERT_GT(samples.size(), static_cast<std::size_t>((WIN_AT + 1.0) * FRAMES_PER_SECOND * CHANNELS))
        << "the stream must run past the win";

    // Music is off and nothing sounds before the stroke: silence. Just after it, the win clip.
    const double before = Rms(samples, 0.5, WIN_AT - 0.3);
    const double after = Rms(samples, WIN_AT - 0.1, WIN_AT + 1.0);
    EXPECT_LT(before, 30.0);
    EXPECT_GT(after, 1000.0);
    EXPECT_GT(after, 50.0 * std::max(before, 1.0));
    fs::remove_all(dir, ec);
}
