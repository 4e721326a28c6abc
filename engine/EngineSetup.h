#pragma once

namespace Engine {

class World;

/// Registers every component type of the engine with the type registry, so
/// scene data can name them. Safe to call more than once.
void RegisterEngineTypes();

/// Adds the frame-loop modules (user interface, physics, animation, tweens,
/// audio, rendering) to a World, in the order they must run. Headless: no
/// window and no audio device, with the same state kept in memory.
void AddEngineModules(World& world, bool headless);

}  // namespace Engine
