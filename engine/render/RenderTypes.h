#pragma once

namespace Engine {

/// Registers the rendering components (SpriteRenderer, SpriteMask,
/// LineRenderer, ParticleSystem) and their fields for scene data.
void RegisterRenderTypes();

}  // namespace Engine
