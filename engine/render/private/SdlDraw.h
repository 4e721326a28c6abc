#pragma once
// Private to the engine's .cpp files: drawing primitives over SDL.
#include <SDL.h>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

class Camera;
class LineRenderer;
class SdlRenderer;
class Sprite;
class Texture2D;

/// Where a sprite goes: world pivot position, lossy scale and rotation (degrees).
struct SpritePlacement {
    Vector3 position;
    Vector2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
    bool flipX = false;
    bool flipY = false;
};

/// Drawing helpers in frame pixels (720x1280, y down). Each returns false
/// when nothing reached the frame; `bounds` receives the touched area.
class SdlDraw {
public:
    static bool WorldSprite(SdlRenderer& r, const Sprite& sprite, const Camera& camera, const SpritePlacement& place,
                            Color color, SDL_FRect* bounds);
    /// Where WorldSprite would draw (nothing is drawn); false when off the frame.
    static bool WorldSpriteBox(const SdlRenderer& r, const Sprite& sprite, const Camera& camera,
                               const SpritePlacement& place, SDL_FRect& box);
    /// A region of a texture (src in texture pixels, bottom-left origin) into a frame rectangle.
    static bool TextureRect(SdlRenderer& r, Texture2D& texture, SDL_FRect src, SDL_FRect dst, Color color);
    static void FillRect(SdlRenderer& r, SDL_FRect dst, Color color);
    static bool Line(SdlRenderer& r, const LineRenderer& line, const Camera& camera, SDL_FRect* bounds);
};

}  // namespace Engine
