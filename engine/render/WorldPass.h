#pragma once
// Private to the engine's .cpp files: the world-space part of a frame.

namespace Engine {

class World;
class SdlRenderer;

/// Clears to the main camera's background and draws every shown sprite,
/// line and particle renderer by sorting layer, sorting order, then creation.
class WorldPass {
public:
    /// The pass drawn over the world (the UI): the static layer may hold
    /// those of its pieces that stand still where nothing else draws.
    using Overlay = void (*)(World& world, SdlRenderer& renderer);
    /// Returns the number of renderers that reached the frame.
    static int Draw(World& world, SdlRenderer& renderer, Overlay overlay = nullptr);
};

}  // namespace Engine
