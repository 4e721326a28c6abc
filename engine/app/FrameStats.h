#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

/// Per-frame timings of the main thread: the whole frame (input, update,
/// drawing, present; the sleep that paces the loop is left out) and the
/// rendering part of it, each as wall and thread CPU time. Written as JSON
/// with p50/p95/p99 per column so a benchmark can compare runs.
class FrameStats {
public:
    struct Frame {
        double gameTime = 0;  // seconds, at the end of the frame
        double wallMs = 0;
        double cpuMs = 0;
        double renderWallMs = 0;
        double renderCpuMs = 0;
        /// CPU of every thread of the process (the GL driver's included)
        /// since the previous frame ended, the loop's sleep included.
        double processCpuMs = 0;
        bool drawn = false;  // the frame was drawn (false: the last one still showed)
    };
    struct Percentiles {
        double p50 = 0, p95 = 0, p99 = 0;
    };

    /// `keepFrames` false: only the frame being timed is kept (a run that
    /// writes no statistics must not grow by a row every frame).
    explicit FrameStats(bool keepFrames = true) : keepFrames(keepFrames) {}

    /// CPU time of the calling thread, in seconds.
    static double ThreadCpuSeconds();
    static double ProcessCpuSeconds();
    static double WallSeconds();

    void BeginFrame();
    /// Rendering time is added between these two (may run several times a frame).
    void BeginRender();
    void EndRender();
    /// Rendering timed elsewhere (the render module times its own pass).
    void AddRender(double wallMs, double cpuMs);
    void EndFrame(double gameTime, bool drawn);

    const std::vector<Frame>& Frames() const { return frames; }
    /// Percentiles of one column over frames with a game time in [from, to].
    static Percentiles Of(const std::vector<Frame>& frames, double Frame::*column, double from = -1e300,
                          double to = 1e300);
    /// False with a developer log line when the file cannot be written.
    bool Write(const std::filesystem::path& file) const;

private:
    bool keepFrames;
    std::vector<Frame> frames;
    Frame current;
    double frameWall = 0, frameCpu = 0, lastProcessCpu = -1, renderWall = 0, renderCpu = 0;
};

}  // namespace Engine
