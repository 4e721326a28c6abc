#pragma once
// Private to the engine's .cpp files: the UI part of a frame.

namespace Engine {

class World;
class SdlRenderer;

/// Draws every canvas's images and texts over the frame, then open dropdown lists.
class CanvasPass {
public:
    static void Draw(World& world, SdlRenderer& renderer);
};

}  // namespace Engine
