/*
 * Converts a Sound to the bytes of a WAV file and back, entirely in memory. Encoding appends the
 * header fields and then the samples through little-endian Put helpers. Decoding reads those
 * fields at fixed offsets with the matching Get helpers, so a change to the layout must be made on
 * both sides. `problem` is written only when decoding fails.
 */
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SoundGen {
namespace {

constexpr std::size_t HEADER_SIZE = 44;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Copies exactly four characters and no terminator, so `tag` must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
// Get16 returns an unsigned 32-bit value, so shifting the upper half by 16 can't touch a sign bit.
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

}  // namespace

double Sound::Seconds() const {
    // Dividing by the channel count turns samples into frames: 88200 stereo samples last 1 second.
    return channels > 0 ? static_cast<double>(samples.size()) / channels / SAMPLE_RATE : 0.0;
}

std::vector<std::uint8_t> EncodeWav(const Sound& sound) {
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(HEADER_SIZE + dataBytes);
    PutTag(out, "RIFF");
    // Counts everything after this field: the 44-byte header less its first 8 bytes, plus the
    // data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, SAMPLE_RATE);
    Put32(out, SAMPLE_RATE * channels * 2);
    Put16(out, channels * 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float v : sound.samples) {
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        // Going through int16_t keeps the two's complement bits: -1.0 becomes -32767, stored as
        // bytes 01 80.
        Put16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))));
    }
    return out;
}

std::optional<Sound> DecodeWav(const std::vector<std::uint8_t>& bytes, std::string& problem) {
    // Must come first, as the checks below read header offsets without testing the size again.
    if (bytes.size() < HEADER_SIZE) {
        problem = "shorter than a WAV header (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0 || std::memcmp(p + 12, "fmt ", 4) != 0 ||
        std::memcmp(p + 36, "data", 4) != 0) {
        problem = "missing RIFF/WAVE/fmt/data tags";
        return std::nullopt;
    }
    const std::uint32_t channels = Get16(p + 22);
    if (Get32(p + 16) != 16 || Get16(p + 20) != 1 || Get16(p + 34) != 16 || (channels != 1 && channels != 2)) {
        problem = "not 16-bit PCM mono/stereo";
        return std::nullopt;
    }
    if (Get32(p + 24) != SAMPLE_RATE || Get32(p + 28) != SAMPLE_RATE * channels * 2 || Get16(p + 32) != channels * 2) {
        problem = "sample rate, byte rate or block align is not " + std::to_string(SAMPLE_RATE) + " Hz 16-bit";
        return std::nullopt;
    }
    const std::uint32_t dataBytes = Get32(p + 40);
    // Requires the data to fill the rest of the file in whole frames; zero data bytes pass and
    // give an empty Sound.
    if (Get32(p + 4) != bytes.size() - 8 || dataBytes != bytes.size() - HEADER_SIZE ||
        dataBytes % (channels * 2) != 0) {
        problem = "chunk sizes do not match the file size";
        return std::nullopt;
    }
    Sound sound;
    sound.channels = static_cast<int>(channels);
    sound.samples.reserve(dataBytes / 2);
    // Dividing by 32768 keeps even -32768 within full scale; an encoded 1.0 returns as
    // 32767/32768.
    for (std::size_t i = HEADER_SIZE; i < bytes.size(); i += 2)
        sound.samples.push_back(static_cast<float>(static_cast<std::int16_t>(Get16(p + i))) / 32768.0f);
    return sound;
}

}  // namespace SoundGen
