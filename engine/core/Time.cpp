/*
 * Reads and sets the clock of whichever World is current at the call; the float form of game time
 * loses precision as the time grows.
 */
#include "engine/core/Time.h"

#include "engine/core/World.h"

namespace Engine {

float Time::DeltaTime() { return World::Current().DeltaTime(); }
float Time::GameTime() { return static_cast<float>(World::Current().GameTime()); }
double Time::GameTimeExact() { return World::Current().GameTime(); }
std::uint64_t Time::FrameCount() { return World::Current().FrameCount(); }
float Time::TimeScale() { return World::Current().TimeScale(); }
void Time::SetTimeScale(float scale) { World::Current().SetTimeScale(scale); }

}  // namespace Engine
