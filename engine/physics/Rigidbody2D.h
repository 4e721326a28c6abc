#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/data/EnumNames.h"

namespace Engine {

/// Values in the usual 2D-engine order, so numeric data keeps its meaning.
enum class RigidbodyType2D { Dynamic, Kinematic, Static };

template <>
struct EnumNames<RigidbodyType2D> {
    static constexpr std::string_view values[] = {"Dynamic", "Kinematic", "Static"};
};

/// The body of an object's colliders. Gravity is zero and every body follows
/// its node, whatever its type: the node is the authority and the physics
/// only detects overlaps, so the type changes nothing in detection (static
/// against static reports triggers too). Colliders on an object without a
/// Rigidbody2D behave as a static body.
class Rigidbody2D final : public Component {
public:
    static void RegisterType();

    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
};

}  // namespace Engine
