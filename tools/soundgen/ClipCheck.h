#pragma once
#include <filesystem>
#include <iosfwd>

namespace SoundGen {

/// Writes the clips into `dir`, reads them back and checks each one: a valid
/// 16-bit PCM header, the designed length, audible, headroom below full scale,
/// silent edges for one-shots, no jump at the seam of a loop, and identical
/// bytes from a second run. Prints one line per clip; true when all pass.
bool CheckClips(const std::filesystem::path& dir, std::ostream& report);

}  // namespace SoundGen
