#pragma once
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "tools/soundgen/Wav.h"

namespace SoundGen {

/// One of the game's clips: its file name, how to make it, and the length it
/// was designed for (checked, so an edit that stretches a sound is noticed).
struct ClipInfo {
    const char* fileName;
    Sound (*make)();
    double minSeconds;
    double maxSeconds;
    bool loops;  // played on repeat: the end must run into the start
};

const std::vector<ClipInfo>& AllClips();

/// Writes every clip into `dir` (created if needed); false with a message on `log`.
bool WriteClips(const std::filesystem::path& dir, std::ostream& log);

}  // namespace SoundGen
