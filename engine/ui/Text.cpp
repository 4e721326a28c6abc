/*
 * Renders a label's text on demand and keeps the last picture under a key built from its inputs.
 */
#include "engine/ui/Text.h"

#include "engine/data/TypeRegistry.h"
#include "engine/ui/TextRasterizer.h"

namespace Engine {

std::shared_ptr<Texture2D> Text::Rendered(int wrapWidth) const {
    // The enumerators run in rows of three, so the remainder is the column: MiddleRight is 5,
    // giving 2 (right).
    const int align = static_cast<int>(alignment) % 3;
    if (!wrap) wrapWidth = 0;
    std::string key = std::to_string(fontSize) + '|' + (bold ? 'b' : 'r') + '|' + std::to_string(wrapWidth) + '|' +
                      std::to_string(align) + '|' + text;
    // A nullptr result is kept too, so a failed render is not retried until the key changes.
    if (key != cachedKey) {
        cachedKey = std::move(key);
        cached = TextRasterizer::Render(text, fontSize, bold, wrapWidth, align);
    }
    return cached;
}

void Text::RegisterType() {
    TypeRegistry::Register<Text>("Text")
        .Field("text", &Text::text)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold);
}

}  // namespace Engine
