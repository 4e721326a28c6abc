// Window frame cost per mode, next to the baseline program, in one run.
// Run under a virtual display:
//   xvfb-run -a -s "-screen 0 720x1280x24" build/bench/WindowBench [--switch-levels N] [--memory-levels N]
//     [--app PATH] (another build of the app, to compare two builds in turn)
//     [--modes draw,search,...] (only these modes; "none" for none)
// For each mode the app opens a level of that mode (or the menu) in a window,
// a script holds a finger and circles it for 3 s, and --frame-stats records
// every frame. The still screen is a level left alone for 3 s. The process
// CPU of a frame (every thread: the GL driver rasterises on its own) is
// compared with the baseline's (clear, one full-screen quad, present), run
// again just before each mode: a shared machine's load drifts within a run.
// Then the worst level switch in a window over levels 1..N and the resident
// memory growth over a headless autoplay of the main line are read from
// autoplay's summary. Targets: modes <= 1.5x, still <= 0.2x, switch < 8 ms,
// memory within 10 %.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/FrameStats.h"

namespace {

namespace fs = std::filesystem;
using Engine::FrameStats;

constexpr double MODE_TARGET = 1.5;
constexpr double STILL_TARGET = 0.2;
constexpr double SWITCH_TARGET_MS = 8.0;
constexpr double MEMORY_TARGET = 0.10;
constexpr double SETTLE = 1.5;  // game seconds before the script touches
constexpr double PLAYED = 3.0;  // seconds of circling (or of nothing, for the still screen)

std::string appPath = GAME_APP_PATH;

struct Mode {
    std::string name;
    int level;  // 0: the menu
    bool touch;
};

int RunChild(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    std::fflush(stdout);  // else the child writes our buffered lines again
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path WriteScript(const fs::path& dir, bool touch) {
    const fs::path file = dir / "script.txt";
    std::ofstream s(file);
    s << "wait " << SETTLE << "\n";
    if (touch) {
        // A finger circling the middle of the play area, one move a frame.
        constexpr int STEPS = static_cast<int>(PLAYED * 60);
        s << "down 480 640\n";
        for (int i = 1; i <= STEPS; ++i) {
            const double a = 6.283185307 * i / 90.0;
            s << "wait 0.016667\nmove " << static_cast<int>(360 + 120 * std::cos(a)) << " "
              << static_cast<int>(640 + 120 * std::sin(a)) << "\n";
        }
        s << "up\n";
    }
    s << "wait 1\n";
    return file;
}

struct ModeResult {
    double processCpuMs = 0, threadCpuMs = 0, renderCpuMs = 0, wallP95 = 0;
    int frames = 0, drawn = 0;
    bool ok = false;
};

ModeResult RunMode(const Mode& mode, const fs::path& work) {
    const fs::path dir = work / mode.name;
    fs::create_directories(dir / "data");
    std::vector<std::string> args = {appPath,
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--seconds",
                                     std::to_string(SETTLE + PLAYED + 1.0),
                                     "--frame-stats",
                                     (dir / "frames.json").string(),
                                     "--log-level",
                                     "error",
                                     "--script",
                                     WriteScript(dir, mode.touch).string()};
    if (mode.level > 0) {
        args.insert(args.end(), {"--scene", "GamePlay", "--set-int", "mLevelMax=" + std::to_string(mode.level)});
    }
    ModeResult r;
    if (RunChild(args, dir / "out.txt", dir / "err.txt") != 0) {
        std::fprintf(stderr, "window bench: %s: the app failed (%s)\n", mode.name.c_str(), (dir / "err.txt").c_str());
        return r;
    }
    const auto j = nlohmann::json::parse(Slurp(dir / "frames.json"), nullptr, false);
    if (j.is_discarded()) return r;
    std::vector<FrameStats::Frame> frames;
    for (const auto& row : j["frames"]) {
        FrameStats::Frame f;
        f.gameTime = row[0];
        f.wallMs = row[1];
        f.cpuMs = row[2];
        f.renderWallMs = row[3];
        f.renderCpuMs = row[4];
        f.processCpuMs = row[5];
        f.drawn = row[6] == 1;
        if (f.gameTime > SETTLE + 0.1 && f.gameTime <= SETTLE + PLAYED) {
            frames.push_back(f);
            r.drawn += f.drawn ? 1 : 0;
        }
    }
    r.frames = static_cast<int>(frames.size());
    r.processCpuMs = FrameStats::Of(frames, &FrameStats::Frame::processCpuMs).p50;
    r.threadCpuMs = FrameStats::Of(frames, &FrameStats::Frame::cpuMs).p50;
    r.renderCpuMs = FrameStats::Of(frames, &FrameStats::Frame::renderCpuMs).p50;
    r.wallP95 = FrameStats::Of(frames, &FrameStats::Frame::wallMs).p95;
    r.ok = r.frames > 0;
    return r;
}

/// A number after `label` in autoplay's summary ("level switch: worst 41.73 ms").
double Find(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return -1;
    return std::stod(m[1].str());
}

}  // namespace

int main(int argc, char** argv) {
    int switchLevels = 100, memoryLevels = 600;
    std::string only;  // empty: every mode
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--switch-levels") switchLevels = std::atoi(argv[i + 1]);
        else if (a == "--memory-levels") memoryLevels = std::atoi(argv[i + 1]);
        else if (a == "--app") appPath = argv[i + 1];
        else if (a == "--modes") only = "," + std::string(argv[i + 1]) + ",";
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "window bench: no display; run it under xvfb-run\n");
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path work = fs::temp_directory_path() / ("window-bench-" + std::to_string(getpid()));
    fs::create_directories(work);

    int baselineRuns = 0;
    const auto runBaseline = [&](bool exact) -> double {
        const std::string name = "baseline" + std::to_string(++baselineRuns);
        std::vector<std::string> args = {BASELINE_PATH, std::to_string(PLAYED)};
        if (exact) args.push_back("exact");
        RunChild(args, work / (name + ".json"), work / (name + ".err"));
        const auto base = nlohmann::json::parse(Slurp(work / (name + ".json")), nullptr, false);
        if (base.is_discarded() || !base.contains("processCpuMs")) {
            std::fprintf(stderr, "window bench: the baseline failed (%s)\n", (work / (name + ".err")).c_str());
            return -1;
        }
        return base["processCpuMs"];
    };
    if (runBaseline(false) < 0) return 1;  // also warms the virtual display up
    std::printf(
        "baseline: clear + full-screen quad + present, process CPU a frame, run before each mode; the quad a "
        "720x1280 picture scaled to the window (the target's yardstick), and in \"x exact\" one of the window's "
        "own pixels copied texel for pixel\n");

    const std::vector<Mode> modes = {{"draw", 3, true}, {"erase", 14, true}, {"search", 9, true}, {"xray", 10, true},
                                     {"drag", 2, true}, {"menu", 0, true},   {"still", 9, false}};
    bool met = true;
    std::printf("%-7s %10s %10s %8s %8s %10s %10s %9s %8s %s\n", "mode", "baseline", "processCPU", "x base", "x exact",
                "mainCPU", "renderCPU", "wall p95", "drawn", "target");
    for (const Mode& mode : modes) {
        if (!only.empty() && only.find("," + mode.name + ",") == std::string::npos) continue;
        const double baseline = runBaseline(false);
        const double exactBaseline = runBaseline(true);
        if (baseline <= 0 || exactBaseline <= 0) return 1;
        const ModeResult r = RunMode(mode, work);
        const double ratio = r.processCpuMs / baseline;
        const double target = mode.touch ? MODE_TARGET : STILL_TARGET;
        const bool ok = r.ok && ratio <= target;
        met = met && ok;
        std::printf("%-7s %8.3fms %9.3fms %7.2fx %7.2fx %9.3fms %9.3fms %7.2fms %4d/%-4d <= %.1fx %s\n",
                    mode.name.c_str(), baseline, r.processCpuMs, ratio, r.processCpuMs / exactBaseline, r.threadCpuMs,
                    r.renderCpuMs, r.wallP95, r.drawn, r.frames, target, ok ? "ok" : "MISSED");
    }

    if (switchLevels > 0) {
        // A window in real time (about two seconds a level): unpaced frames
        // would queue the GL driver's work and time that instead.
        const fs::path dir = work / "switch";
        fs::create_directories(dir);
        RunChild({appPath, "--autoplay", "--from", "1", "--to", std::to_string(switchLevels), "--log-level", "error"},
                 dir / "out.txt", dir / "err.txt");
        const std::string text = Slurp(dir / "out.txt") + Slurp(dir / "err.txt");
        const double worst = Find(text, R"(level switch: worst ([0-9.]+) ms)");
        const double mean = Find(text, R"(level switch: worst [0-9.]+ ms, mean ([0-9.]+) ms)");
        const bool ok = worst >= 0 && worst < SWITCH_TARGET_MS;
        met = met && ok;
        std::printf("level switch in a window, levels 1-%d: worst %.2f ms, mean %.2f ms (target < %.0f ms) %s\n",
                    switchLevels, worst, mean, SWITCH_TARGET_MS, ok ? "ok" : "MISSED");
    }
    if (memoryLevels > 0) {
        const fs::path dir = work / "memory";
        fs::create_directories(dir);
        RunChild({appPath, "--headless", "--autoplay", "--from", "1", "--to", std::to_string(memoryLevels),
                  "--log-level", "error"},
                 dir / "out.txt", dir / "err.txt");
        const std::string text = Slurp(dir / "out.txt") + Slurp(dir / "err.txt");
        const double first = Find(text, R"(resident memory: ([0-9]+) KiB at the first level)");
        const double last = Find(text, R"(KiB at the first level, ([0-9]+) KiB at the last)");
        const double growth = first > 0 ? last / first - 1.0 : -1;
        const bool ok = first > 0 && growth <= MEMORY_TARGET;
        met = met && ok;
        std::printf(
            "resident memory over %d autoplayed levels: %.0f KiB at level 1, %.0f KiB at the last (%+.1f%%, "
            "target <= %.0f%%) %s\n",
            memoryLevels, first, last, growth * 100, MEMORY_TARGET * 100, ok ? "ok" : "MISSED");
    }
    std::printf("targets %s (work files in %s)\n", met ? "met" : "MISSED", work.c_str());
    return 0;
}
