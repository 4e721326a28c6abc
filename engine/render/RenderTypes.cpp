#include "engine/render/RenderTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

namespace Engine {

void RegisterRenderTypes() {
    TypeRegistry::Register<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingLayer", &SpriteRenderer::sortingLayer)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("maskInteraction", &SpriteRenderer::maskInteraction);
    TypeRegistry::Register<SpriteMask>("SpriteMask")
        .Field("sprite", &SpriteMask::sprite)
        .Field("alphaCutoff", &SpriteMask::alphaCutoff);
    TypeRegistry::Register<LineRenderer>("LineRenderer")
        .Field("positions", &LineRenderer::positions)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("numCapVertices", &LineRenderer::numCapVertices)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("sortingLayer", &LineRenderer::sortingLayer)
        .Field("sortingOrder", &LineRenderer::sortingOrder);
    TypeRegistry::Register<ParticleSystem>("ParticleSystem")
        .Field("material", &ParticleSystem::material)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("sortingLayer", &ParticleSystem::sortingLayer)
        .Field("sortingOrder", &ParticleSystem::sortingOrder)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop);
}

}  // namespace Engine
