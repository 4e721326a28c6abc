#pragma once

namespace Engine {

/// Lets the opened sound device be heard. The desktop (AudioUnlock.cpp)
/// needs nothing. Browsers start a page's audio suspended until the player
/// touches, clicks or types (browser/AudioUnlock.cpp): the first such
/// gesture resumes it; until then plays are silent, but logged as usual.
class AudioUnlock {
public:
    /// Called once the device is open.
    static void WhenDeviceOpened();
    /// The device can be heard (always on the desktop).
    static bool IsUnlocked();
};

}  // namespace Engine
