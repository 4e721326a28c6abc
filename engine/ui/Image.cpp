/*
 * Registers Image for scene data, including the colour and raycast fields it inherits from
 * Graphic.
 */
#include "engine/ui/Image.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void Image::RegisterType() {
    TypeRegistry::Register<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("imageType", &Image::type)  // "type" names the component itself
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin);
}

}  // namespace Engine
