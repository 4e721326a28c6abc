#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Color32.h"

namespace Engine {

class SdlRenderer;

/// The app's screen: a resizable portrait window showing the 720x1280 frame
/// letterboxed (sharp on high-density screens), or a headless renderer that
/// draws the same frames into memory. Either way any frame can be saved.
class Display {
public:
    static constexpr int DEFAULT_WINDOW_WIDTH = 450;
    static constexpr int DEFAULT_WINDOW_HEIGHT = 800;

    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    /// Opens the window (or the memory frame when headless); false with a log line on failure.
    bool Create(bool headless, const std::string& title);
    bool IsOpen() const;
    bool IsHeadless() const;
    /// Shows the drawn frame (nothing to do when headless).
    void Present();
    /// Writes the frame drawn last (before Present) to a PNG; false on failure.
    bool SaveScreenshot(const std::string& path);
    /// The drawn frame, top row first; empty when nothing is open.
    std::vector<Color32> ReadPixels(int& width, int& height) const;

    /// Engine-internal: the renderer the render module draws with.
    SdlRenderer* Renderer() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace Engine
