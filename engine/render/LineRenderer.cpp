#include "engine/render/LineRenderer.h"

#include "engine/core/Transform.h"

namespace Engine {

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) count = 0;
    const Vector3 fill = positions.empty() ? Vector3{} : positions.back();
    positions.resize(static_cast<std::size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    if (index >= 0 && index < PositionCount()) positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? positions[static_cast<std::size_t>(index)] : Vector3{};
}

Vector3 LineRenderer::WorldPoint(int index) const {
    const Vector3 p = GetPosition(index);
    return useWorldSpace || !transform ? p : transform->TransformPoint(p);
}

}  // namespace Engine
