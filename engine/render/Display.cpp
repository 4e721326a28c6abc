/*
 * Opens an SDL window or a memory surface, puts one SdlRenderer over it and tracks whether its
 * picture is current. All of it hangs off one State object, made by Create; without it the other
 * calls do nothing or return a default. A drawer fetches Renderer(), draws and calls MarkDrawn,
 * after which Present shows the frame once. ReadPixels may call the redraw hook first, and
 * SaveScreenshot builds on ReadPixels.
 */
#include "engine/render/Display.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/camera/Screen.h"
#include "engine/log/Debug.h"
#include "engine/render/private/SdlRenderer.h"

namespace Engine {

struct Display::State {
    bool headless = false;
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    // Set by MarkDrawn and cleared by a windowed Present, whereas invalidated asks for a new
    // drawing and is cleared only by MarkDrawn. It starts true so that the first frame is drawn.
    bool drawnSincePresent = false;
    bool invalidated = true;
    bool hidden = false;
    std::function<void()> redraw;

    // The order matters: the renderer draws into the surface or window, so it goes before them,
    // and the video subsystem stops last. Partly built states pass through here too, hence the
    // checks.
    ~State() {
        renderer.reset();
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
Display::Display() = default;
Display::~Display() = default;

// A second call replaces the state, dropping the old window, flags and redraw hook. On failure the
// state is reset, so IsOpen stays false.
bool Display::Create(bool headless, const std::string& title) {
    state = std::make_unique<State>();
    state->headless = headless;
    SDL_Renderer* native = nullptr;
    if (headless) {
        state->surface = SDL_CreateRGBSurfaceWithFormat(0, Screen::WIDTH, Screen::HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
        if (state->surface) native = SDL_CreateSoftwareRenderer(state->surface);
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Debug::LogError(std::string("display: cannot start video: ") + SDL_GetError());
            state.reset();
            return false;
        }
        state->videoStarted = true;
        // SDL reads this hint when a texture is created, so it is set before any exist.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        state->window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DEFAULT_WINDOW_WIDTH,
                             DEFAULT_WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (state->window) {
            native = SDL_CreateRenderer(
                state->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
            // Falls back to software drawing when no accelerated renderer with vsync and target
            // textures is available.
            if (!native) native = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_SOFTWARE);
        }
        // SDL scales and letterboxes the fixed frame into any window size. The memory surface
        // already has the frame's size and needs no scaling.
        if (native) SDL_RenderSetLogicalSize(native, Screen::WIDTH, Screen::HEIGHT);
    }
    if (!native) {
        Debug::LogError(std::string("display: cannot create a renderer: ") + SDL_GetError());
        state.reset();
        return false;
    }
    state->renderer = std::make_unique<SdlRenderer>(native, Screen::WIDTH, Screen::HEIGHT);
    if (!headless) state->renderer->Prepare();
    return true;
}

bool Display::IsOpen() const { return state && state->renderer; }
bool Display::IsHeadless() const { return state && state->headless; }
SdlRenderer* Display::Renderer() const { return state ? state->renderer.get() : nullptr; }

void Display::Present() {
    if (!IsOpen()) return;
    if (state->headless) {
        SDL_RenderFlush(state->renderer->Native());
        return;  // the memory frame keeps its pixels
    }
    if (!state->drawnSincePresent) return;  // the window still shows the last frame
    SDL_RenderPresent(state->renderer->Native());
    state->drawnSincePresent = false;
}

void Display::MarkDrawn() {
    if (!state) return;
    state->drawnSincePresent = true;
    state->invalidated = false;
}

// The memory frame survives Present, so headless always counts as drawn; a window counts only
// between MarkDrawn and Present.
bool Display::HasDrawnFrame() const { return state && (state->headless || state->drawnSincePresent); }
bool Display::NeedsRedraw() const { return !state || state->invalidated; }
bool Display::IsHidden() const { return state && state->hidden; }

void Display::SetHidden(bool hidden) {
    if (!state) return;
    state->hidden = hidden;
    if (!hidden) state->invalidated = true;  // shown again: draw afresh
}

void Display::Invalidate() {
    if (state) state->invalidated = true;
}

void Display::SetRedrawHook(std::function<void()> hook) {
    if (state) state->redraw = std::move(hook);
}

void Display::WaitForEvent(int milliseconds) {
    if (!state || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    // With a null event pointer SDL leaves the event in the queue, so the normal event pump still
    // receives it.
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

// The sizes stay 0 on every failure path and are set only with a filled result.
std::vector<Color32> Display::ReadPixels(int& width, int& height) const {
    width = height = 0;
    if (!IsOpen()) return {};
    if (!HasDrawnFrame() && state->redraw) state->redraw();
    SDL_Renderer* r = state->renderer->Native();
    SDL_RenderFlush(r);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return {};
    std::vector<Color32> pixels(static_cast<std::size_t>(w) * h);
    // A window reads its whole output, letterbox bars included.
    if (!state->headless) SDL_RenderSetLogicalSize(r, 0, 0);
    // Rows are packed at four bytes a pixel: an output 900 wide has a pitch of 3600. The logical
    // size is restored before the result is checked, so a failed read cannot leave later drawing
    // unscaled.
    const int failed = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4);
    if (!state->headless) SDL_RenderSetLogicalSize(r, Screen::WIDTH, Screen::HEIGHT);
    if (failed != 0) {
        Debug::LogError(std::string("display: cannot read the frame: ") + SDL_GetError());
        return {};
    }
    width = w;
    height = h;
    return pixels;
}

bool Display::SaveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<Color32> pixels = ReadPixels(w, h);
    if (pixels.empty()) return false;
    // The surface borrows the vector's memory without copying, so pixels must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Debug::LogError("screenshot \"" + path + "\": cannot be written: " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace Engine
