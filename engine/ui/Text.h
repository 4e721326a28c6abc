#pragma once
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace Engine {

/// A text label (DejaVu Sans) placed in its UIRect by `alignment`. With
/// `wrap` lines break at the rectangle's width. The rendered picture is
/// cached and made again only when the text or its look changes. Text
/// takes no pointer input unless raycastTarget is set.
class Text : public Graphic {
public:
    static void RegisterType();

    Text() {
        raycastTarget = false;
        color = {0.196f, 0.196f, 0.196f, 1.0f};
    }

    std::string text;
    int fontSize = 28;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool bold = false;

    void SetText(std::string value) { text = std::move(value); }
    /// The rendered lines (white on transparent) for a wrap width in pixels
    /// (0: no wrapping); nullptr for empty text or a missing font.
    std::shared_ptr<Texture2D> Rendered(int wrapWidth) const;

private:
    mutable std::shared_ptr<Texture2D> cached;
    mutable std::string cachedKey;
};

}  // namespace Engine
