#pragma once
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"

namespace Engine {

/// Turns text into a picture with the bundled DejaVu fonts: white glyphs
/// on transparent, lines aligned left (0), centred (1) or right (2).
class TextRasterizer {
public:
    /// wrapWidth 0 breaks only at newlines. nullptr for empty text or no font.
    static std::shared_ptr<Texture2D> Render(const std::string& text, int fontSize, bool bold, int wrapWidth,
                                             int horizontalAlign);
};

}  // namespace Engine
