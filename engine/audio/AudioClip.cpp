/*
 * Finds out how long an audio file plays from its headers, without decoding it, and shares one
 * AudioClip among the users of a file. LoadAsset resolves the path, tries the cache, and otherwise
 * has ReadLength choose the WAV or Ogg parser by the file's first four bytes. A parser that fails
 * returns false with a reason, which LoadAsset logs as a warning; the caller still gets a clip,
 * marked as having no known length. The cache holds weak pointers, so a clip lives only as long as
 * someone uses it.
 */
#include "engine/audio/AudioClip.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Puts the bytes together one by one, so the result does not depend on the host's byte order or on
// the pointer's alignment.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint64_t Le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

bool ReadExact(std::ifstream& in, unsigned char* out, std::size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

// RIFF/WAVE: the "fmt " chunk gives the byte rate, the "data" chunk the size.
bool WavLength(std::ifstream& in, std::uintmax_t fileSize, double& seconds, std::string& problem) {
    unsigned char riff[12];
    if (!ReadExact(in, riff, 12) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        problem = "no WAVE header";
        return false;
    }
    std::uint32_t byteRate = 0;
    bool haveFormat = false;
    // Position in the file just after what has been read or skipped, beginning behind the 12-byte
    // RIFF header. It is kept by hand to compare with the file size.
    std::uint64_t offset = 12;
    while (true) {
        unsigned char head[8];
        if (!ReadExact(in, head, 8)) {
            problem = haveFormat ? "no data chunk" : "no fmt chunk";
            return false;
        }
        offset += 8;
        const std::uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !ReadExact(in, fmt, 16)) {
                problem = "short fmt chunk";
                return false;
            }
            const std::uint32_t rate = Le32(fmt + 4);
            byteRate = Le32(fmt + 8);
            // Some headers leave the byte rate at 0; sample rate times bytes per sample frame
            // gives the same figure, such as 44100 * 4 = 176400.
            if (byteRate == 0) byteRate = rate * Le16(fmt + 12);  // block align
            haveFormat = true;
            // 16 bytes are already read, and chunks are padded to an even length: a size of 18
            // skips 2 more bytes, and 17 skips 1 plus 1 of padding.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1u)), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat || byteRate == 0) {
                problem = "data before a usable fmt chunk";
                return false;
            }
            // Streaming writers leave the size at its maximum: take what the file holds.
            const std::uint64_t left = fileSize > offset ? fileSize - offset : 0;
            const std::uint64_t bytes = std::min<std::uint64_t>(size, left);
            // For example, 352800 bytes at 176400 bytes per second last 2 s.
            seconds = static_cast<double>(bytes) / byteRate;
            return true;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
        offset += static_cast<std::uint64_t>(size) + (size & 1u);
        // Seeking beyond the end need not fail by itself, so the counted offset catches a chunk
        // size larger than the file.
        if (!in || offset > fileSize) {
            problem = "chunk runs past the end of the file";
            return false;
        }
    }
}

// Ogg (Vorbis or Opus): the first packet gives the sample rate, the granule
// position of the last page the number of samples.
bool OggLength(std::ifstream& in, std::uintmax_t fileSize, double& seconds, std::string& problem) {
    unsigned char page[27];
    in.seekg(0);
    if (!ReadExact(in, page, 27)) {
        problem = "short Ogg page";
        return false;
    }
    // Byte 26 of the page header counts the entries in the segment table, which has to be read
    // past to reach the first packet.
    std::vector<unsigned char> segments(page[26]);
    if (!segments.empty() && !ReadExact(in, segments.data(), segments.size())) {
        problem = "short Ogg page";
        return false;
    }
    // 19 bytes hold a basic OpusHead header and also reach the Vorbis sample rate at bytes 12 to
    // 15.
    unsigned char packet[19] = {};
    if (!ReadExact(in, packet, sizeof packet)) {
        problem = "short first packet";
        return false;
    }
    double rate = 0.0;
    std::uint64_t preSkip = 0;
    if (packet[0] == 1 && std::memcmp(packet + 1, "vorbis", 6) == 0) {
        rate = Le32(packet + 12);
    } else if (std::memcmp(packet, "OpusHead", 8) == 0) {
        rate = 48000.0;  // Opus granules always count 48 kHz samples
        // Samples the decoder drops at the start. The granule position counts them, so they are
        // taken off below.
        preSkip = Le16(packet + 10);
    } else {
        problem = "neither Vorbis nor Opus";
        return false;
    }
    if (rate <= 0.0) {
        problem = "sample rate 0";
        return false;
    }
    // An Ogg page is at most 27 + 255 + 255 * 255 = 65307 bytes, so this much of the end holds the
    // whole last page of a file that ends with one.
    const std::uintmax_t tail = std::min<std::uintmax_t>(fileSize, 65536 + 27);
    std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
    in.clear();
    in.seekg(static_cast<std::streamoff>(fileSize - tail));
    if (!ReadExact(in, buf.data(), buf.size())) {
        problem = "cannot read the last page";
        return false;
    }
    // Searches backwards so the last page is met first. The start leaves room for a full 27-byte
    // header: a buffer of exactly 27 bytes tries index 0 only, and a shorter one tries nothing.
    for (std::size_t i = buf.size() >= 27 ? buf.size() - 27 + 1 : 0; i-- > 0;) {
        // The version byte must be 0 as well, which rules out some chance matches of the four
        // letters inside audio data.
        if (std::memcmp(&buf[i], "OggS", 4) != 0 || buf[i + 4] != 0) continue;
        const std::uint64_t granule = Le64(&buf[i + 6]);
        if (granule == ~std::uint64_t{0}) continue;  // a page where no packet ends
        // An Opus granule of 96312 with a pre-skip of 312 leaves 96000 samples, or 2 s at 48 kHz.
        // A granule below the pre-skip gives 0 instead of wrapping around.
        seconds = static_cast<double>(granule > preSkip ? granule - preSkip : 0) / rate;
        return true;
    }
    problem = "no last page with a position";
    return false;
}

bool ReadLength(const std::filesystem::path& file, double& seconds, std::string& problem) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        problem = "cannot be read";
        return false;
    }
    unsigned char magic[4];
    if (!ReadExact(in, magic, 4)) {
        problem = "too short";
        return false;
    }
    bool ok = false;
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        in.seekg(0);
        ok = WavLength(in, size, seconds, problem);
    } else if (std::memcmp(magic, "OggS", 4) == 0) {
        ok = OggLength(in, size, seconds, problem);
    } else {
        problem = "neither WAV nor OGG";
    }
    if (ok && !(std::isfinite(seconds) && seconds >= 0.0)) {
        problem = "impossible length";
        ok = false;
    }
    return ok;
}

struct ClipCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<AudioClip>> clips;  // by file on disk
};

ClipCache& Cache() {
    static ClipCache cache;
    return cache;
}

}  // namespace

AudioClip::AudioClip(std::string clipPath, std::filesystem::path onDisk, float seconds, bool known)
    : path(std::move(clipPath)), file(std::move(onDisk)), length(seconds), lengthKnown(known) {}

void AudioClip::SetMeasuredLength(float seconds) {
    // An unusable value leaves the earlier length and its known flag as they were.
    if (!std::isfinite(seconds) || seconds < 0.0f) return;
    length = seconds;
    lengthKnown = true;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& path) {
    const std::filesystem::path file = Resources::FindAsset(path);
    if (file.empty()) {
        Debug::LogWarning("audio clip \"" + path + "\": not found, it plays silently");
        // Not put in the cache, so the next load of this path searches for the file again.
        return std::make_shared<AudioClip>(path, std::filesystem::path(), 0.0f, false);
    }
    auto& cache = Cache();
    // Keyed by the file found, not the path asked for, so two asset paths that lead to the same
    // file share a clip, which keeps the path it was first loaded with.
    const std::string key = file.string();
    {
        // The lock covers only the lookup; the file is read without it, so a slow disk does not
        // hold up loads on other threads.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.clips.find(key); it != cache.clips.end())
            if (auto clip = it->second.lock()) return clip;
    }
    double seconds = 0.0;
    std::string problem;
    const bool known = ReadLength(file, seconds, problem);
    if (!known) Debug::LogWarning("audio clip \"" + path + "\": " + problem + "; its length is taken as 1 s");
    auto clip = std::make_shared<AudioClip>(path, file, static_cast<float>(seconds), known);
    std::lock_guard lock(cache.mutex);
    // Dropping dead entries on each insertion keeps the map from growing with every file ever
    // loaded.
    std::erase_if(cache.clips, [](const auto& entry) { return entry.second.expired(); });
    cache.clips[key] = clip;
    return clip;
}

}  // namespace Engine
