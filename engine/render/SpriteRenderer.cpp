/*
 * Binds the renderer's seven public fields to text names in the type registry. It holds no drawing
 * code; the fields only describe what is shown.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void SpriteRenderer::RegisterType() {
    // Each string is a lookup key separate from the C++ member, so renaming a member leaves its
    // key unchanged.
    TypeRegistry::Register<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sortingLayer", &SpriteRenderer::sortingLayer)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("maskInteraction", &SpriteRenderer::maskInteraction);
}

}  // namespace Engine
