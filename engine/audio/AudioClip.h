#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace Engine {

/// A sound asset (WAV or OGG) named by its path in the content folder. Its
/// length comes from the file's header; the mixer refines it when it
/// decodes the file. A missing or unreadable file still gives a clip (with a
/// developer log line): it plays silently and counts as DEFAULT_LENGTH long.
class AudioClip {
public:
    /// Length assumed when the file does not tell.
    static constexpr float DEFAULT_LENGTH = 1.0f;

    /// The clip at `path` in the content folder (shared while anyone holds it).
    static std::shared_ptr<AudioClip> LoadAsset(const std::string& path);

    AudioClip(std::string path, std::filesystem::path file, float seconds, bool known);

    /// The path as named in data ("sounds/win.ogg").
    const std::string& Path() const { return path; }
    /// Where it lies on disk; empty when the file is missing.
    const std::filesystem::path& File() const { return file; }
    bool IsMissing() const { return file.empty(); }
    /// Seconds; DEFAULT_LENGTH when unknown.
    float Length() const { return lengthKnown ? length : DEFAULT_LENGTH; }
    bool LengthKnown() const { return lengthKnown; }

    /// Engine-internal: the length the decoder found.
    void SetMeasuredLength(float seconds);

private:
    std::string path;
    std::filesystem::path file;
    float length = 0.0f;
    bool lengthKnown = false;
};

}  // namespace Engine
