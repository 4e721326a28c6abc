/*
 * Edits and reads the point list of a stroke and registers its fields for scene data. Index checks
 * sit in SetPosition and GetPosition, and WorldPoint builds on the latter.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"

namespace Engine {

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) count = 0;
    // Copied before the resize, which may move the storage. Two points A, B resized to 4 become A,
    // B, B, B; when cutting, the fill is unused.
    const Vector3 fill = positions.empty() ? Vector3{} : positions.back();
    positions.resize(static_cast<std::size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index >= 0 && index < PositionCount()) positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? positions[static_cast<std::size_t>(index)] : Vector3{};
}

// Without a transform, local points are returned unchanged. An out-of-range index yields the
// origin, which is still transformed when points are local.
Vector3 LineRenderer::WorldPoint(int index) const {
    const Vector3 p = GetPosition(index);
    return useWorldSpace || !transform ? p : transform->TransformPoint(p);
}

void LineRenderer::RegisterType() {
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
}

}  // namespace Engine
