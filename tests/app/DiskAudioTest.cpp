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
// The script starts its stroke at 5 s of game time (splash and level) and
// releases it at 5.72 s (36 moves of 0.02 s); the window runs in real time.
constexpr double STROKE_AT = 5.0;
constexpr double WIN_AT = 5.72;
// The decoy script rubs from 5.5 s to 6.3 s (after the splash), then lets go.
constexpr double RUB_AT = 5.5;
constexpr double LIFT_AT = 6.3;

bool HaveXvfb() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

double Rms(const std::vector<std::int16_t>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * FRAMES_PER_SECOND) * CHANNELS;
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * FRAMES_PER_SECOND) * CHANNELS);
    if (begin >= end) return -1.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

std::vector<std::int16_t> ReadStream(const fs::path& stream) {
    std::ifstream in(stream, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

/// Runs the app in a real window with the disk audio driver, music off; the stream goes to dir/audio.raw.
std::string WindowedCommand(const fs::path& dir, const std::string& options, const std::string& script,
                            double seconds) {
    // Under the address sanitizer the window system's libraries (D-Bus, Mesa)
    // leak a little at exit; that is not the game's, so the leak check is off
    // for this one windowed process.
    return "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk "
           "SDL_DISKAUDIOFILE=\"" +
           (dir / "audio.raw").string() + "\" GAME_COOKED_DIR=\"" + std::string(GAME_BINARY_DIR) +
           "/content\" xvfb-run -a -s \"-screen 0 720x1280x24\" \"" + GAME_BINARY_DIR + "/app\" --data-dir \"" +
           (dir / "data").string() + "\" --set-int mMusic=0 " + options + " --script \"" + GAME_SOURCE_DIR +
           "/tests/app/scripts/" + script + "\" --seconds " + std::to_string(seconds) +
           " --log-level error > /dev/null 2>&1";
}

}  // namespace

TEST(DiskAudioTest, TheWinClipOfLevelOneReachesTheAudioDevice) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::temp_directory_path() / ("disk_audio_test_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "data");
    const fs::path stream = dir / "audio.raw", state = dir / "state.json";
    const std::string command = WindowedCommand(dir, "--dump-state \"" + state.string() + "\"", "win-level-1.txt", 7.5);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // The script won the level: progress points at level 2.
    std::ifstream stateIn(state);
    const auto dumped = nlohmann::json::parse(stateIn, nullptr, false);
    ASSERT_FALSE(dumped.is_discarded());
    EXPECT_EQ(dumped["scene"], "GamePlay");
    EXPECT_EQ(dumped["settings"]["mLevelMax"], 2);

    const std::vector<std::int16_t> samples = ReadStream(stream);
    ASSERT_GT(samples.size(), static_cast<std::size_t>((WIN_AT + 1.0) * FRAMES_PER_SECOND * CHANNELS))
        << "the stream must run past the win";

    // Music is off and nothing sounds before the stroke: silence. While the
    // stroke passes the dots, their chimes; just after it, the win clip.
    const double before = Rms(samples, 0.5, STROKE_AT - 0.1);
    const double dots = Rms(samples, STROKE_AT, WIN_AT - 0.15);
    const double after = Rms(samples, WIN_AT - 0.1, WIN_AT + 1.0);
    EXPECT_LT(before, 30.0);
    EXPECT_GT(dots, 200.0) << "a dot passed chimes";
    EXPECT_GT(dots, 10.0 * std::max(before, 1.0));
    EXPECT_GT(after, 1000.0);
    EXPECT_GT(after, 50.0 * std::max(before, 1.0));
    fs::remove_all(dir, ec);
}

TEST(DiskAudioTest, RubbingADecoySoundsAndItsReturnSaysWrong) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::temp_directory_path() / ("disk_audio_rub_test_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "data");
    const std::string command = WindowedCommand(dir, "--set-int mLevelMax=5", "rub-decoy-level-5.txt", 7.5);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::int16_t> samples = ReadStream(dir / "audio.raw");
    ASSERT_GT(samples.size(), static_cast<std::size_t>((LIFT_AT + 0.8) * FRAMES_PER_SECOND * CHANNELS));

    const double before = Rms(samples, 0.5, RUB_AT - 0.1);
    const double rubbing = Rms(samples, RUB_AT + 0.15, LIFT_AT - 0.05);
    const double back = Rms(samples, LIFT_AT + 0.02, LIFT_AT + 0.35);
    const double after = Rms(samples, LIFT_AT + 0.6, LIFT_AT + 1.0);
    EXPECT_LT(before, 30.0);
    EXPECT_GT(rubbing, 200.0) << "rubbing sounds";
    EXPECT_GT(rubbing, 10.0 * std::max(before, 1.0));
    EXPECT_GT(back, 200.0) << "the decoy comes back with a sound";
    EXPECT_GT(back, 10.0 * std::max(before, 1.0));
    EXPECT_LT(after, 30.0) << "and then all is quiet: the rubbing stopped with the finger";
    fs::remove_all(dir, ec);
}
