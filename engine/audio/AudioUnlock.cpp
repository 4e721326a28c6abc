/*
 * On the desktop an opened device is audible without further steps.
 */
#include "engine/audio/AudioUnlock.h"

namespace Engine {

void AudioUnlock::WhenDeviceOpened() {}

bool AudioUnlock::IsUnlocked() { return true; }

}  // namespace Engine
