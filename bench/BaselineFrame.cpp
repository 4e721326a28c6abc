// The least a window frame can cost on this machine: at the game's window
// size and renderer settings, a clear, one full-screen textured quad and a
// present, paced at 60 fps. Prints one JSON line with the medians, so the
// window benchmark can compare the game's frames with it in the same run.
//   BaselineFrame [SECONDS] [exact]
// The quad shows a picture of the frame's size (720x1280) scaled to the
// window, as a game's full-screen background is; with "exact" the picture
// has the window's own pixels and is copied texel for pixel (nearest, no
// blending): the cheapest full-screen quad there is.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/FrameStats.h"
#include "engine/camera/Screen.h"
#include "engine/render/Display.h"

int main(int argc, char** argv) {
    using Engine::FrameStats;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const bool exact = argc > 2 && std::string(argv[2]) == "exact";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "baseline: cannot start video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          Engine::Display::DEFAULT_WINDOW_WIDTH, Engine::Display::DEFAULT_WINDOW_HEIGHT,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1,
                                    SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE)
               : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "baseline: cannot create a renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, Engine::Screen::WIDTH, Engine::Screen::HEIGHT);
    int w = Engine::Screen::WIDTH, h = Engine::Screen::HEIGHT;
    if (exact) SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    SDL_UpdateTexture(picture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(picture, exact ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (exact) SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);

    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    FrameStats stats;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    double t = 0;
    while (Clock::now() < end) {
        const auto start = Clock::now();
        stats.BeginFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        stats.BeginRender();
        SDL_SetRenderDrawColor(renderer, 30, 30, 30, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        stats.EndRender();
        t += 1.0 / 60.0;
        stats.EndFrame(t, true);
        const auto spent = Clock::now() - start;
        if (spent < FRAME) std::this_thread::sleep_for(FRAME - spent);
    }
    const auto& frames = stats.Frames();
    // The first frames warm the driver up.
    const std::vector<FrameStats::Frame> steady(frames.begin() + std::min<std::size_t>(10, frames.size()),
                                                frames.end());
    const auto process = FrameStats::Of(steady, &FrameStats::Frame::processCpuMs);
    const auto thread = FrameStats::Of(steady, &FrameStats::Frame::cpuMs);
    const auto wall = FrameStats::Of(steady, &FrameStats::Frame::wallMs);
    std::printf("{\"frames\": %zu, \"processCpuMs\": %.4f, \"cpuMs\": %.4f, \"wallMs\": %.4f}\n", steady.size(),
                process.p50, thread.p50, wall.p50);
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
