/*
 * Times each frame by taking clock readings at its start and end and storing the differences in
 * milliseconds. BeginFrame must come first and EndFrame last, with render times added up in
 * between; EndFrame then files the finished row. Write turns the kept rows into percentiles and
 * raw data in one JSON file. The thread CPU clock belongs to the calling thread, so each begin and
 * end pair must run on the same thread.
 */
#include "engine/app/FrameStats.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"

namespace Engine {

double FrameStats::ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double FrameStats::ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double FrameStats::WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void FrameStats::BeginFrame() {
    // Clears the render sums as well, since EndRender and AddRender only add to them.
    current = {};
    frameWall = WallSeconds();
    frameCpu = ThreadCpuSeconds();
}

void FrameStats::BeginRender() {
    renderWall = WallSeconds();
    renderCpu = ThreadCpuSeconds();
}

void FrameStats::EndRender() {
    // Added rather than assigned, so several render passes in one frame count together.
    current.renderWallMs += (WallSeconds() - renderWall) * 1e3;
    current.renderCpuMs += (ThreadCpuSeconds() - renderCpu) * 1e3;
}

void FrameStats::AddRender(double wallMs, double cpuMs) {
    current.renderWallMs += wallMs;
    current.renderCpuMs += cpuMs;
}

void FrameStats::EndFrame(double gameTime, bool drawn) {
    current.wallMs = (WallSeconds() - frameWall) * 1e3;
    current.cpuMs = (ThreadCpuSeconds() - frameCpu) * 1e3;
    const double process = ProcessCpuSeconds();
    // The first frame has no earlier process reading (lastProcessCpu is still -1), so the thread's
    // own CPU time stands in for it. Later frames measure from one EndFrame to the next, which
    // includes whatever ran between the frames.
    current.processCpuMs = lastProcessCpu < 0 ? current.cpuMs : (process - lastProcessCpu) * 1e3;
    lastProcessCpu = process;
    current.gameTime = gameTime;
    current.drawn = drawn;
    if (keepFrames) frames.push_back(current);
}

// The member pointer picks which field to read. Both ends of the time range are included, and a
// range without frames gives zeros.
FrameStats::Percentiles FrameStats::Of(const std::vector<Frame>& list, double Frame::*column, double from, double to) {
    std::vector<double> v;
    for (const Frame& f : list)
        if (f.gameTime >= from && f.gameTime <= to) v.push_back(f.*column);
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        // Takes the nearest actual sample, without interpolating. With 10 values, p50 is 0.5 * 9 +
        // 0.5 = 5, so index 5, and p95 is 9.05, so index 9, the largest.
        const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    };
    return {at(0.50), at(0.95), at(0.99)};
}

bool FrameStats::Write(const std::filesystem::path& file) const {
    nlohmann::json summary = nlohmann::json::object();
    const std::pair<const char*, double Frame::*> columns[] = {{"wallMs", &Frame::wallMs},
                                                               {"cpuMs", &Frame::cpuMs},
                                                               {"renderWallMs", &Frame::renderWallMs},
                                                               {"renderCpuMs", &Frame::renderCpuMs},
                                                               {"processCpuMs", &Frame::processCpuMs}};
    for (const auto& [name, column] : columns) {
        const Percentiles p = Of(frames, column);
        summary[name] = {{"p50", p.p50}, {"p95", p.p95}, {"p99", p.p99}};
    }
    int drawnCount = 0;
    nlohmann::json rows = nlohmann::json::array();
    for (const Frame& f : frames) {
        drawnCount += f.drawn ? 1 : 0;
        // The order must match the "columns" names below, because readers have only the position
        // to tell the values apart.
        rows.push_back({f.gameTime, f.wallMs, f.cpuMs, f.renderWallMs, f.renderCpuMs, f.processCpuMs, f.drawn ? 1 : 0});
    }
    summary["frames"] = frames.size();
    summary["drawnFrames"] = drawnCount;
    const nlohmann::json out = {
        {"columns", {"gameTime", "wallMs", "cpuMs", "renderWallMs", "renderCpuMs", "processCpuMs", "drawn"}},
        {"summary", summary},
        {"frames", rows}};
    std::ofstream f(file);
    f << out.dump(1) << "\n";
    // A failed open ends up here too: writing to a stream that did not open leaves it in a failed
    // state.
    if (!f) {
        Debug::LogError("frame stats \"" + file.string() + "\": cannot be written");
        return false;
    }
    return true;
}

}  // namespace Engine
