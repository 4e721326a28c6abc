#pragma once

namespace Engine {

/// The logical screen: always the 720x1280 portrait frame. A window of any
/// size shows it letterboxed, so game code and scripts use these pixels.
class Screen {
public:
    static constexpr int WIDTH = 720;
    static constexpr int HEIGHT = 1280;
    static int Width() { return WIDTH; }
    static int Height() { return HEIGHT; }
};

}  // namespace Engine
