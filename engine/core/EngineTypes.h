#pragma once

namespace Engine {

/// Registers every component type of the engine with the type registry, so
/// scene data can name them. Safe to call more than once.
void RegisterEngineTypes();

}  // namespace Engine
