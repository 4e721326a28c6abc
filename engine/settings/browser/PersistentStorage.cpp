// The browser's data folder: a memory file system mirrored to IndexedDB
// (emscripten's IDBFS, linked with -lidbfs.js).
//
// The settings database uses journal_mode=MEMORY here. IndexedDB has no
// file locks and IDBFS copies whole files, so a journal file beside the
// database would only be created and deleted with every commit (and copied
// when a copy happened to find it). Nothing can tear a commit half-way: the
// memory file system dies with the page, and a copy is taken between two
// commits (JavaScript runs one thing at a time), so the mirror always holds
// a database at a commit boundary.
#include "engine/settings/PersistentStorage.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>

#include "engine/log/Debug.h"
#include "engine/settings/SyncSchedule.h"
#include "engine/threading/MainThreadDispatcher.h"

namespace Engine {
namespace {

constexpr double TICK_MS = 250;
// Other writers (the event journal, the key file) do not report: copy now and then anyway.
constexpr double BACKSTOP_SECONDS = 10;
constexpr std::size_t ERROR_CAPACITY = 512;
constexpr int READ_DEADLINE_MS = 8000;
constexpr int COPY_DEADLINE_MS = 15000;

struct StorageState {
    std::filesystem::path folder;
    std::function<int()> start;
    SyncSchedule schedule;
    bool opened = false;
    bool mirrored = false;  // the mirror was read at start: copies may replace it
    double lastBackstop = 0;
    int copyGeneration = 0;  // a late answer from an abandoned copy is ignored
    // The last modification time given to each reported file, in ms: see StampWrite.
    std::map<std::string, std::int64_t> stamps;
    char error[ERROR_CAPACITY] = {};
};

StorageState& Storage() {
    static auto* state = new StorageState();  // never destroyed: the page's callbacks outlive main
    return *state;
}

double NowSeconds() { return emscripten_get_now() / 1000.0; }

// IDBFS copies a file when its modification time differs from the mirror's.
// The memory file system stamps writes in whole milliseconds, so a commit in
// the same millisecond as the copy that read the previous one would look
// unchanged and never be copied. Each reported write gets a strictly later
// stamp than the one before.
void StampWrite(const std::filesystem::path& file) {
    StorageState& s = Storage();
    const auto nowMs = static_cast<std::int64_t>(emscripten_date_now());
    std::int64_t& last = s.stamps[file.string()];
    const std::int64_t stamp = std::max(nowMs, last + 1);
    last = stamp;
    timespec times[2];
    for (timespec& t : times) {
        t.tv_sec = static_cast<time_t>(stamp / 1000);
        t.tv_nsec = static_cast<long>((stamp % 1000) * 1000000);
    }
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// clang-format off
// IDBFS does not always report a failed IndexedDB transaction (its handler
// reads the error off the wrong object and may never call back), so both
// calls also end by a deadline.
EM_JS(void, JsMountAndRead, (const char* folder, char* error, int capacity, int deadlineMs), {
    var path = UTF8ToString(folder);
    var settled = false;
    var finish = function(e) {
        if (settled) return;
        settled = true;
        if (e) stringToUTF8(String(e && e.message ? e.message : e), error, capacity);
        // The game's frame loop leaves by unwinding to the event loop with the
        // stack kept (FrameLoop): that arrives here and is no failure.
        try {
            _GameStorageRead(e ? 0 : 1);
        } catch (x) {
            if (x !== "unwind" && !(typeof ExitStatus != "undefined" && x instanceof ExitStatus)) throw x;
        }
    };
    try {
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        finish(e);
        return;
    }
    setTimeout(function() { finish("no answer from IndexedDB within " + deadlineMs + " ms"); }, deadlineMs);
    FS.syncfs(true, function(e) { finish(e); });
});

EM_JS(void, JsCopyOut, (int generation, char* error, int capacity, int deadlineMs), {
    var settled = false;
    var finish = function(e) {
        if (settled) return;
        settled = true;
        if (e) stringToUTF8(String(e && e.message ? e.message : e), error, capacity);
        _GameStorageCopied(generation, e ? 0 : 1);
    };
    setTimeout(function() { finish("no answer from IndexedDB within " + deadlineMs + " ms"); }, deadlineMs);
    FS.syncfs(false, function(e) { finish(e); });
});

// Hidden and left pages get no more timers: copy from the event itself.
EM_JS(void, JsWatchPage, (), {
    if (typeof document == "undefined") return;  // no page (node)
    var leave = function() { _GameStorageLeaving(); };
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") leave();
    });
    window.addEventListener("pagehide", leave);
});
// clang-format on

void StartCopyIfDue(double now) {
    StorageState& s = Storage();
    if (!s.mirrored || !s.schedule.ShouldStart(now)) return;
    s.schedule.Started(now);
    s.error[0] = '\0';
    JsCopyOut(++s.copyGeneration, s.error, static_cast<int>(ERROR_CAPACITY), COPY_DEADLINE_MS);
}

void Tick(void*) {
    StorageState& s = Storage();
    const double now = NowSeconds();
    if (now - s.lastBackstop >= BACKSTOP_SECONDS) {
        s.lastBackstop = now;
        s.schedule.NoteWrite(now);
    }
    StartCopyIfDue(now);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void GameStorageRead(int ok) {
    StorageState& s = Storage();
    s.opened = true;
    s.mirrored = ok != 0;
    if (s.mirrored) {
        Debug::Log("stored data: read \"" + s.folder.string() + "\" from IndexedDB");
    } else {
        Debug::LogError("stored data: cannot read \"" + s.folder.string() + "\" from IndexedDB (" +
                        std::string(s.error) +
                        "); this run keeps its data in memory only and leaves what is stored untouched");
    }
    s.lastBackstop = NowSeconds();
    emscripten_set_interval(&Tick, TICK_MS, nullptr);
    JsWatchPage();
    // The game's frame loop hands over to the page by unwinding with its
    // caller's stack kept (FrameLoop). With C++ exceptions on, every call
    // made with a cleanup pending catches the unwinding on its way out and
    // resets the stack to its own level, which would free the game's frames.
    // So this frame calls `start` with nothing of its own to clean up.
    if (!s.start) return;
    const int code = s.start();
    Debug::Log("the game ended with code " + std::to_string(code));
}

EMSCRIPTEN_KEEPALIVE void GameStorageCopied(int generation, int ok) {
    StorageState& s = Storage();
    if (generation != s.copyGeneration) return;
    const double now = NowSeconds();
    if (!ok) {
        Debug::LogError("stored data: copy to IndexedDB failed (" + std::string(s.error) + "); retried");
    }
    s.schedule.Finished(now, ok != 0);
    // A copy asked for while this one ran (the page was hidden) goes now.
    StartCopyIfDue(now);
}

EMSCRIPTEN_KEEPALIVE void GameStorageLeaving() { PersistentStorage::FlushNow(); }

}  // extern "C"

int PersistentStorage::OpenThen(const std::filesystem::path& folder, std::function<int()> start) {
    StorageState& s = Storage();
    s.folder = folder;
    s.start = std::move(start);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) Debug::LogError("stored data: cannot create \"" + folder.string() + "\": " + ec.message());
    JsMountAndRead(folder.c_str(), s.error, static_cast<int>(ERROR_CAPACITY), READ_DEADLINE_MS);
    // main() is done; the page's event loop calls GameStorageRead later.
    emscripten_exit_with_live_runtime();
}

void PersistentStorage::NoteWritten(const std::filesystem::path& file) {
    if (!emscripten_is_main_runtime_thread()) {
        MainThreadDispatcher::Enqueue([file] { NoteWritten(file); });
        return;
    }
    StorageState& s = Storage();
    if (!s.opened) return;
    StampWrite(file);
    s.schedule.NoteWrite(NowSeconds());
}

void PersistentStorage::FlushNow() {
    if (!emscripten_is_main_runtime_thread()) {
        MainThreadDispatcher::Enqueue([] { FlushNow(); });
        return;
    }
    StorageState& s = Storage();
    if (!s.opened) return;
    const double now = NowSeconds();
    s.schedule.RequestNow(now);
    StartCopyIfDue(now);
}

const char* PersistentStorage::SettingsJournalMode() { return "MEMORY"; }

}  // namespace Engine
