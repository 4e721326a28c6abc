/*
 * Draws UTF-8 text with SDL_ttf into a Texture2D. Render takes a font from a process-wide cache,
 * sets its line alignment, draws a white surface, converts it to RGBA and copies the rows in
 * reverse order.
 */
#include "engine/ui/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

constexpr const char* SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu/";

std::filesystem::path FontFile(bool bold) {
    const std::string name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::filesystem::path p = Resources::FindAsset("fonts/" + name);
    if (p.empty()) p = std::filesystem::path(SYSTEM_FONT_DIR) / name;
    return p;
}

// Fonts stay open for the process (labels reuse a handful of sizes) and are
// closed at exit, so leak checkers see a clean shutdown.
struct FontCache {
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    bool ready = TTF_WasInit() || TTF_Init() == 0;
    ~FontCache() {
        // Fonts must be closed while SDL_ttf is still initialised, hence before TTF_Quit.
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
        if (ready) TTF_Quit();
    }
};

TTF_Font* Font(int size, bool bold) {
    static FontCache cache;
    if (!cache.ready) return nullptr;
    const auto key = std::pair{size, bold};
    // A null entry counts as a hit, so a font that cannot be opened is logged once per size and
    // weight.
    if (auto it = cache.fonts.find(key); it != cache.fonts.end()) return it->second;
    const std::filesystem::path file = FontFile(bold);
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), size);
    if (!font) Debug::LogError("font \"" + file.string() + "\": cannot be opened: " + TTF_GetError());
    cache.fonts[key] = font;
    return font;
}

}  // namespace

std::shared_ptr<Texture2D> TextRasterizer::Render(const std::string& text, int fontSize, bool bold, int wrapWidth,
                                                  int horizontalAlign) {
    if (text.empty()) return nullptr;
    // Clamping turns 0 into 1 and 9000 into 512, which also bounds the cache to 1024 keys.
    TTF_Font* font = Font(std::clamp(fontSize, 1, 512), bold);
    if (!font) return nullptr;
    // Alignment is state of the shared font, so it is set before each drawing; another label may
    // have left a different one.
    TTF_SetFontWrappedAlign(font, horizontalAlign == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                  : horizontalAlign == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                         : TTF_WRAPPED_ALIGN_LEFT);
    // A negative width would become a huge unsigned one, so it is raised to 0 first.
    SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(0, wrapWidth)));
    if (!drawn) {
        Debug::LogWarning("text \"" + text.substr(0, 40) + "\": cannot be drawn: " + TTF_GetError());
        return nullptr;
    }
    // RGBA32 means the byte order R, G, B, A on any platform, four bytes per pixel as the copy
    // below expects.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) return nullptr;
    auto texture = std::make_shared<Texture2D>(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int row = 0; row < rgba->h; ++row) {
        // Rows are stepped by pitch, which may exceed w * 4 because of padding.
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
        // Flips the picture: with h = 3, surface row 0 lands in texture row 2.
        Color32* dst = texture->Data() + static_cast<std::ptrdiff_t>(rgba->h - 1 - row) * rgba->w;
        std::memcpy(static_cast<void*>(dst), src, static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

}  // namespace Engine
