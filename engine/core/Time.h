#pragma once
#include <cstdint>

namespace Engine {

/// The current World's clock, in seconds of game time.
class Time {
public:
    static float DeltaTime();
    static float GameTime();
    static double GameTimeExact();
    static std::uint64_t FrameCount();
    static float TimeScale();
    static void SetTimeScale(float scale);
};

}  // namespace Engine
