/*
 * Regenerates the sound clips on disk, then judges each file by what is read back from it, so the
 * encoder and decoder are tested along with the synthesis. A clip is decoded, measured against its
 * designed length, loudness and edge limits, and finally made a second time to compare bytes. A
 * bad clip marks the whole check as failed, but the remaining ones are still reported.
 */
#include "tools/soundgen/ClipCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tools/soundgen/Clips.h"

namespace SoundGen {
namespace {

constexpr float MAX_PEAK = 0.95f;
constexpr float MIN_PEAK = 0.1f;
// A one-shot must start and end at (near) silence, or it clicks.
constexpr float MAX_EDGE = 0.01f;
// Largest allowed step from the last frame back to the first one of a loop.
constexpr float MAX_SEAM_STEP = 0.02f;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    // A file that can't be opened yields an empty vector, which is left for the decoder to judge.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Empty when the clip is fine, otherwise what is wrong with it.
std::string Problems(const ClipInfo& clip, const Sound& sound) {
    std::string problems;
    auto fail = [&](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };
    const double seconds = sound.Seconds();
    // Both bounds are inclusive: the music is 8 bars of 2 s, exactly its 16 s maximum.
    if (seconds < clip.minSeconds || seconds > clip.maxSeconds)
        fail("length outside " + std::to_string(clip.minSeconds) + "-" + std::to_string(clip.maxSeconds) + " s");
    const float peak = Peak(sound.samples);
    if (peak < MIN_PEAK) fail("nearly silent");
    if (peak >= MAX_PEAK) fail("too loud (would clip on some mixers)");
    const auto channels = static_cast<std::size_t>(sound.channels);
    // Edges need at least two frames to compare; length and loudness findings are still returned.
    if (sound.samples.size() < 2 * channels) return problems;
    // Samples are interleaved, so this is the index of the last frame's first channel. With 8
    // stereo samples it is 6, and channel 1 compares samples 1 and 7.
    const std::size_t lastFrame = sound.samples.size() - channels;
    for (std::size_t c = 0; c < channels; ++c) {
        const float first = sound.samples[c];
        const float last = sound.samples[lastFrame + c];
        if (clip.loops && std::fabs(last - first) > MAX_SEAM_STEP)
            fail("jump of " + std::to_string(std::fabs(last - first)) + " at the loop seam");
        if (!clip.loops && (std::fabs(first) > MAX_EDGE || std::fabs(last) > MAX_EDGE))
            fail("does not start and end at silence");
    }
    return problems;
}

}  // namespace

bool CheckClips(const std::filesystem::path& dir, std::ostream& report) {
    // Must come first: the files read below are this run's output, and they serve as the first run
    // in the byte comparison.
    if (!WriteClips(dir, report)) return false;
    bool ok = true;
    report << std::fixed;
    for (const ClipInfo& clip : AllClips()) {
        const auto path = dir / clip.fileName;
        const auto bytes = ReadFile(path);
        std::string problem;
        const auto sound = DecodeWav(bytes, problem);
        if (!sound) {
            report << "soundgen: " << path.string() << ": not a valid WAV: " << problem << "\n";
            ok = false;
            continue;
        }
        std::string problems = Problems(clip, *sound);
        // Compares whole encoded files, so a change in a single sample or header byte counts.
        if (EncodeWav(clip.make()) != bytes)
            problems += (problems.empty() ? "" : "; ") + std::string("second run differs");
        const float peak = Peak(sound->samples);
        // A peak of 0.5 prints as -6.0 dBFS. The 1e-6 floor makes silence print as -120.0, since
        // log10(0) is minus infinity.
        report << "  " << std::left << std::setw(13) << clip.fileName << std::right << std::setprecision(3)
               << std::setw(7) << sound->Seconds() << " s  " << (sound->channels == 2 ? "stereo" : "mono  ")
               << "  peak " << std::setprecision(3) << peak << " (" << std::setprecision(1)
               << 20.0 * std::log10(std::max(peak, 1e-6f)) << " dBFS)";
        if (problems.empty()) {
            report << "  ok\n";
        } else {
            report << "  FAIL: " << problems << "\n";
            ok = false;
        }
    }
    report << (ok ? "soundgen: all clips ok\n" : "soundgen: check failed\n");
    return ok;
}

}  // namespace SoundGen
