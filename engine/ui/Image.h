#pragma once
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ImageType.h"

namespace Engine {

/// A sprite stretched over the UIRect (a plain colour box without sprite).
/// A Filled image shows the left `fillAmount` (0..1) of itself, or the
/// right part when fillOrigin is 1: a loading bar.
class Image : public Graphic {
public:
    static void RegisterType();

    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
};

}  // namespace Engine
