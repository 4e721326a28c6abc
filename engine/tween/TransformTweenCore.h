#pragma once
#include "engine/core/WeakRef.h"
#include "engine/math/Vector3.h"
#include "engine/tween/TweenCore.h"

namespace Engine {

class Transform;

/// Engine-internal: a tween of one property of a node, from the value it has
/// when the tween is first reached to a fixed end value.
class TransformTweenCore final : public TweenCore {
public:
    enum class Property { LocalScale, Position, LocalPosition };

    TransformTweenCore(Transform* target, Property property, Vector3 to, double seconds);

    bool TargetsGone() const override;
    bool Involves(const GameObject* object) const override;
    nlohmann::json Describe() const override;

protected:
    void Startup() override;
    void Apply(double k) override;

private:
    Vector3 Read() const;
    void Write(Vector3 value);

    Transform* node;
    WeakRef<GameObject> object;  // the node lives exactly as long as its object
    Property property;
    Vector3 from;
    Vector3 to;
};

}  // namespace Engine
