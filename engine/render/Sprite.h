#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture2D.h"

namespace Engine {

/// A picture for renderers: a region of a texture (pixels, bottom-left
/// origin), a pivot (0..1 across the region, the point placed at the
/// object's position) and the pixels that make one world unit.
class Sprite {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    std::shared_ptr<Texture2D> texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT;
    std::string name;
    /// True for the checker that stands in for a missing picture.
    bool placeholder = false;

    /// A sprite over a region of `texture` (nullptr texture gives the placeholder).
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);
    /// A sprite over a whole texture, centred, 100 pixels per unit.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);
    /// Loads a picture from content ("art/x" tries "art/x.png"); loaded once
    /// and shared. A missing file logs its name and gives the placeholder.
    /// Pictures in use are shared; the last few loaded stay decoded after
    /// their users go, older unused ones are freed.
    static std::shared_ptr<Sprite> LoadAsset(const std::string& path);
    /// Starts decoding the pictures on worker threads (the next level's while
    /// this one is played), so their LoadAsset only takes the result.
    static void DecodeAhead(const std::vector<std::string>& paths);
    /// Engine-internal (the render module, once a frame): gives up to `count`
    /// pictures decoded ahead their screen copy, so the level that uses them
    /// shows without uploading. Returns how many were uploaded.
    static int UploadDecodedAhead(int count);
    /// True while a picture decoded ahead (or still decoding) waits for its first LoadAsset.
    static bool HeldAhead(const std::string& path);
    /// Asks for the pictures nobody uses any more (kept only by the cache of
    /// recent ones) to be freed at the end of this frame, once the objects
    /// destroyed in it are gone: a level switch frees the previous level's
    /// pictures and their screen copies at once instead of carrying them
    /// into the next level.
    static void ReleaseUnusedAtFrameEnd();
    /// Engine-internal (the render module, once a frame after the frame's
    /// destroys): does what ReleaseUnusedAtFrameEnd asked. Returns how many
    /// pictures were let go.
    static int ReleaseUnusedIfAsked();
    /// The file LoadAsset reads for `path`; empty when there is none.
    static std::filesystem::path FindFile(const std::string& path);

    /// Size in world units at unit scale.
    Vector2 WorldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

}  // namespace Engine
