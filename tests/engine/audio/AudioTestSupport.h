#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace AudioTestSupport {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Put64(Bytes& b, std::uint64_t v) {
    Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, static_cast<std::uint32_t>(v >> 32));
}
inline void PutText(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

/// A PCM WAV of silence. `listChunk` puts a metadata chunk before the data;
/// `streamed` writes the data size as unknown (0xFFFFFFFF), as live recorders do.
inline Bytes Wav(int rate, int channels, int bits, double seconds, bool listChunk = false, bool streamed = false) {
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels * bits / 8);
    const std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds + 0.5);
    const std::uint32_t dataBytes = frames * frameBytes;
    Bytes b;
    PutText(b, "RIFF");
    Put32(b, 0);  // patched below
    PutText(b, "WAVE");
    PutText(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, static_cast<std::uint32_t>(rate) * frameBytes);
    Put16(b, static_cast<std::uint16_t>(frameBytes));
    Put16(b, static_cast<std::uint16_t>(bits));
    if (listChunk) {
        PutText(b, "LIST");
        Put32(b, 5);  // odd size: a pad byte follows
        PutText(b, "INFOx");
        b.push_back(0);
    }
    PutText(b, "data");
    Put32(b, streamed ? 0xFFFFFFFFu : dataBytes);
    b.insert(b.end(), dataBytes, bits == 8 ? 0x80 : 0x00);
    const std::uint32_t riffSize = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<unsigned char>(riffSize >> (8 * i));
    return b;
}

inline void OggPage(Bytes& b, unsigned char type, std::uint64_t granule, const Bytes& packet) {
    PutText(b, "OggS");
    b.push_back(0);
    b.push_back(type);
    Put64(b, granule);
    Put32(b, 0x1234);  // stream serial
    Put32(b, 0);       // page sequence
    Put32(b, 0);       // checksum (not checked when reading the length)
    b.push_back(1);
    b.push_back(static_cast<unsigned char>(packet.size()));
    b.insert(b.end(), packet.begin(), packet.end());
}

/// The first and last pages of an Ogg stream: enough to tell its length.
inline Bytes Ogg(bool opus, std::uint32_t rate, std::uint64_t lastGranule, std::uint16_t preSkip = 0) {
    Bytes head;
    if (opus) {
        PutText(head, "OpusHead");
        head.push_back(1);
        head.push_back(2);
        Put16(head, preSkip);
        Put32(head, rate);  // informational only: Opus counts 48 kHz samples
        Put16(head, 0);
        head.push_back(0);
    } else {
        head.push_back(1);
        PutText(head, "vorbis");
        Put32(head, 0);
        head.push_back(2);
        Put32(head, rate);
        Put32(head, 0);
        Put32(head, 128000);
        Put32(head, 0);
        head.push_back(0xB8);
        head.push_back(1);
    }
    Bytes b;
    OggPage(b, 2, 0, head);
    OggPage(b, 0, ~std::uint64_t{0}, Bytes(40, 7));  // no packet ends here
    OggPage(b, 4, lastGranule, Bytes(10, 9));
    OggPage(b, 0, ~std::uint64_t{0}, Bytes(3, 1));  // a trailing page without a position
    return b;
}

/// Captures warnings and errors of the developer log.
inline std::vector<std::string>& Logged() {
    static std::vector<std::string> lines;
    return lines;
}
inline void Capture(Engine::LogLevel level, std::string_view line) {
    if (level >= Engine::LogLevel::Warning) Logged().emplace_back(line);
}
inline bool LoggedContaining(std::string_view a, std::string_view b = {}) {
    for (const auto& l : Logged())
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
    return false;
}

/// Each test gets its own content folder with the sounds it writes.
class ContentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        savedContent = Engine::Resources::ContentDir();
        dir = std::filesystem::temp_directory_path() /
              ("engine-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir / "sounds");
        Engine::Resources::SetContentDir(dir);
        Logged().clear();
        Engine::Debug::SetCaptureSink(&Capture);
    }
    void TearDown() override {
        Engine::Debug::SetCaptureSink(nullptr);
        Engine::Resources::SetContentDir(savedContent);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Write(const std::string& relative, const Bytes& bytes) {
        std::ofstream out(dir / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir;
    std::filesystem::path savedContent;
};

}  // namespace AudioTestSupport
