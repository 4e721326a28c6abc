#pragma once
// Private to the engine's .cpp files: the SDL renderer behind a Display.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace Engine {

/// Owns one SDL_Renderer (window or software-over-surface) and the scratch
/// targets the mask pass needs. Textures made for it record its id, so a
/// texture can tell whether its screen copy still belongs to a live renderer.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, int logicalWidth, int logicalHeight);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    SDL_Renderer* Native() const { return renderer; }
    std::uint64_t Id() const { return id; }
    int Width() const { return width; }
    int Height() const { return height; }

    /// The renderer textures upload to (the most recently created live one).
    static SdlRenderer* Current();
    static bool IsAlive(std::uint64_t rendererId);

    /// Full-frame scratch textures: 0 and 1 are render targets, 2 is streaming.
    SDL_Texture* Scratch(int slot);

    /// While recording, the drawing helpers send nothing to SDL: they fold
    /// what they would draw into a signature, so a frame can be compared with
    /// the last one drawn before any pixel is touched.
    void BeginRecording();
    std::uint64_t EndRecording();
    bool IsRecording() const { return recording; }
    void Record(const void* data, std::size_t size);
    template <typename T>
    void RecordValue(const T& value) {
        Record(&value, sizeof value);
    }

private:
    SDL_Renderer* renderer;
    std::uint64_t id;
    int width;
    int height;
    SDL_Texture* scratch[3] = {nullptr, nullptr, nullptr};
    SdlRenderer* previous = nullptr;
    bool recording = false;
    std::uint64_t signature = 0;
};

}  // namespace Engine
