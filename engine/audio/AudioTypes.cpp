/*
 * Makes AudioSource known to the type registry for scene data.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace Engine {

void RegisterAudioTypes() { AudioSource::RegisterType(); }

}  // namespace Engine
