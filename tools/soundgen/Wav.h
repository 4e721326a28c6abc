#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace SoundGen {

/// A clip ready to store: interleaved frames, full scale = 1.
struct Sound {
    int channels = 1;
    Samples samples;

    double Seconds() const;
};

/// 16-bit PCM WAV at SAMPLE_RATE; samples are clamped to full scale.
std::vector<std::uint8_t> EncodeWav(const Sound& sound);

/// Reads back what EncodeWav writes (16-bit PCM, canonical 44-byte header).
/// On failure `problem` says what is wrong.
std::optional<Sound> DecodeWav(const std::vector<std::uint8_t>& bytes, std::string& problem);

}  // namespace SoundGen
