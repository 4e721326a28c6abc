#pragma once

namespace Engine {

/// Registers the audio components for scene data: AudioSource with fields
/// "clip" (asset path), "volume", "loop", "playOnAwake", "mute" and the
/// methods "Play" and "Stop".
void RegisterAudioTypes();

}  // namespace Engine
