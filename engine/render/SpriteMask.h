#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace Engine {

/// A mask shape (its sprite's pixels with alpha above the cutoff, placed like
/// a sprite renderer). Renderers set to VisibleInsideMask show only where
/// some enabled mask covers; VisibleOutsideMask only where none does.
class SpriteMask : public Component {
public:
    static void RegisterType();

    std::shared_ptr<Sprite> sprite;
    float alphaCutoff = 0.2f;
};

}  // namespace Engine
