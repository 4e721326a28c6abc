#pragma once
#include <functional>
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

    /// A frame was drawn since the last Present (Present shows only such frames:
    /// a screen that did not change is neither drawn nor presented).
    void MarkDrawn();
    bool HasDrawnFrame() const;
    /// The platform asked for a full redraw (exposed, resized, restored) since the last drawn frame.
    bool NeedsRedraw() const;
    /// Called when a frame must be read but the last one was not drawn (the
    /// back buffer of a window is undefined after a present).
    void SetRedrawHook(std::function<void()> hook);
    /// The window is hidden or minimised (on a phone: the app is in the background).
    bool IsHidden() const;
    /// What the platform's window events say (the app's event pump reports them).
    void SetHidden(bool hidden);
    /// The next frame is drawn in full (exposed, resized, renderer reset).
    void Invalidate();
    /// Blocks until an event arrives or `milliseconds` pass (the loop's sleep while hidden).
    void WaitForEvent(int milliseconds);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace Engine
