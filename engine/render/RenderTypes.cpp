/*
 * Runs the RegisterType of each rendering component in turn; new fields are added there, a new
 * component type here.
 */
#include "engine/render/RenderTypes.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

namespace Engine {

void RegisterRenderTypes() {
    SpriteRenderer::RegisterType();
    SpriteMask::RegisterType();
    LineRenderer::RegisterType();
    ParticleSystem::RegisterType();
}

}  // namespace Engine
