// Web requests in a browser: the page's fetch instead of libcurl. The
// contract is the desktop one (WebRequest.h): every completion runs once,
// on the main thread, through MainThreadDispatcher; code 0 with the
// transport's error unless a whole answer arrived; bodies over the limit
// fail; the total time-out of the job, if any (a page has no connect
// time-out of its own). Two things a page cannot do the desktop's way:
// redirects are not followed, but the 3xx answer is invisible to a page, so
// it fails (code 0, "redirect not followed"); and GET or HEAD with a body
// fails, as fetch refuses it. Fetch calls are started from the main thread
// (a worker thread's own event loop would never run their promises). The
// class's libcurl members (multi, thread, active) are unused here.
#include "engine/web/WebRequestWorker.h"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <map>
#include <memory>

#include "engine/threading/MainThreadDispatcher.h"

namespace Engine {

// The desktop's libcurl transfer; never made here.
struct WebRequestWorker::Transfer {};

namespace {

constexpr const char* ABORTED_ERROR = "request aborted: the web layer was shut down";

using Completion = std::function<void(long, std::string, std::string)>;

struct BrowserTransfer {
    Completion onComplete;
    std::shared_ptr<std::string> retryAfter;
};

// Browser-side bookkeeping (main thread only, except the mutex-guarded queue).
struct FetchState {
    std::mutex mutex;
    std::vector<WebRequestWorker::Job> queued;  // sent from other threads, started on the main thread
    std::size_t queuedCount = 0;                // guarded by mutex
    std::map<int, BrowserTransfer> active;      // main thread
    int nextId = 1;
};

FetchState& Fetches() {
    static auto* state = new FetchState();  // answers may arrive until the page goes
    return *state;
}

void Deliver(Completion onComplete, long code, std::string error, std::string body) {
    if (!onComplete) return;
    MainThreadDispatcher::Enqueue(
        [onComplete = std::move(onComplete), code, error = std::move(error), body = std::move(body)]() mutable {
            onComplete(code, std::move(error), std::move(body));
        });
}

// clang-format off
EM_JS(void, JsFetchStart, (int id, const char* method, const char* url, const char* headerLines,
                           const char* body, int bodyLength, int hasBody, double maxBytes,
                           double timeoutMs), {
    var state = Module["gameFetch"] = Module["gameFetch"] || { pending: {} };
    var address = UTF8ToString(url);
    var entry = { controller: (typeof AbortController != "undefined") ? new AbortController() : null,
                  status: 0, error: "", body: null, aborted: false, retryAfter: "", timer: null };
    state.pending[id] = entry;
    var finish = function(status, error, bytes) {
        if (entry.aborted || !state.pending[id]) return;
        delete state.pending[id];
        if (entry.timer !== null) clearTimeout(entry.timer);
        entry.status = status;
        entry.error = error;
        entry.body = bytes || new Uint8Array(0);
        state.done = state.done || {};
        state.done[id] = entry;
        _GameFetchDone(id, status, entry.body.length, lengthBytesUTF8(error));
    };
    var fail = function(error) { finish(0, error, null); };
    if (timeoutMs > 0) {
        entry.timer = setTimeout(function() {
            if (entry.controller) entry.controller.abort();
            fail("the request to " + address + " timed out after " + timeoutMs + " ms");
        }, timeoutMs);
    }
    if (typeof fetch != "function") {
        setTimeout(function() { fail("this runtime has no fetch"); }, 0);
        return;
    }
    var init = { method: UTF8ToString(method), headers: new Headers(), redirect: "manual",
                 cache: "no-store", credentials: "omit" };
    if (entry.controller) init.signal = entry.controller.signal;
    var lines = UTF8ToString(headerLines).split("\n");
    try {
        for (var i = 0; i + 1 < lines.length; i += 2) init.headers.append(lines[i], lines[i + 1]);
    } catch (e) {
        setTimeout(function() { fail("bad request header: " + e.message); }, 0);
        return;
    }
    // Bytes, not a string: a string body would get a text/plain type the caller did not ask for.
    if (hasBody) init.body = HEAPU8.slice(body, body + bodyLength);
    var tooLarge = "the reply from " + address + " is larger than the limit of " + maxBytes + " bytes";
    fetch(address, init).then(function(response) {
        if (response.type === "opaqueredirect") {
            fail("the reply from " + address + " is a redirect, which is not followed");
            return;
        }
        entry.retryAfter = response.headers.get("Retry-After") || "";
        var declared = Number(response.headers.get("Content-Length"));
        if (declared > maxBytes) {
            if (entry.controller) entry.controller.abort();
            fail(tooLarge);
            return;
        }
        if (!response.body) {
            return response.arrayBuffer().then(function(buffer) {
                if (buffer.byteLength > maxBytes) { fail(tooLarge); return; }
                finish(response.status, "", new Uint8Array(buffer));
            });
        }
        var reader = response.body.getReader();
        var chunks = [];
        var total = 0;
        var pump = function() {
            return reader.read().then(function(part) {
                if (part.done) {
                    var all = new Uint8Array(total);
                    var at = 0;
                    chunks.forEach(function(c) { all.set(c, at); at += c.length; });
                    finish(response.status, "", all);
                    return;
                }
                total += part.value.length;
                if (total > maxBytes) {
                    reader.cancel();
                    fail(tooLarge);
                    return;
                }
                chunks.push(part.value);
                return pump();
            });
        };
        return pump();
    }).catch(function(e) {
        // A status line followed by a broken body lands here too: no answer.
        fail("could not complete the request to " + address + ": " + (e && e.message ? e.message : e));
    });
});

// Copies a finished answer into the buffers the C++ side made for it.
EM_JS(void, JsFetchTake, (int id, char* body, char* error, int errorCapacity, char* retryAfter, int retryCapacity), {
    var state = Module["gameFetch"];
    var entry = state && state.done && state.done[id];
    if (!entry) return;
    delete state.done[id];
    if (entry.body.length) HEAPU8.set(entry.body, body);
    if (errorCapacity > 0) stringToUTF8(entry.error, error, errorCapacity);
    if (retryCapacity > 0) stringToUTF8(entry.retryAfter, retryAfter, retryCapacity);
});

EM_JS(void, JsFetchAbortAll, (), {
    var state = Module["gameFetch"];
    if (!state) return;
    Object.keys(state.pending).forEach(function(id) {
        var entry = state.pending[id];
        entry.aborted = true;
        if (entry.controller) entry.controller.abort();
    });
    state.pending = {};
    state.done = {};
});
// clang-format on

void StartOnMainThread(WebRequestWorker::Job job) {
    FetchState& s = Fetches();
    const int id = s.nextId++;
    std::string headerLines;
    for (const auto& [name, value] : job.headers) headerLines += name + '\n' + value + '\n';
    const bool hasBody = job.body.has_value();
    const std::string body = hasBody ? std::move(*job.body) : std::string();
    if (hasBody && (job.method == "GET" || job.method == "HEAD")) {
        Deliver(std::move(job.onComplete), 0, "a browser cannot send a body with " + job.method, {});
        return;
    }
    s.active.emplace(id, BrowserTransfer{std::move(job.onComplete), std::move(job.retryAfter)});
    JsFetchStart(id, job.method.c_str(), job.url.c_str(), headerLines.c_str(), body.data(),
                 static_cast<int>(body.size()), hasBody ? 1 : 0, static_cast<double>(job.maxResponseBytes),
                 static_cast<double>(job.totalTimeoutMs));
}

void StartQueued() {
    FetchState& s = Fetches();
    std::vector<WebRequestWorker::Job> jobs;
    {
        std::lock_guard lock(s.mutex);
        jobs.swap(s.queued);
        s.queuedCount = 0;
    }
    for (auto& job : jobs) StartOnMainThread(std::move(job));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void GameFetchDone(int id, int status, int bodyLength, int errorLength) {
    FetchState& s = Fetches();
    const auto it = s.active.find(id);
    if (it == s.active.end()) return;  // aborted by Shutdown, already answered
    Completion onComplete = std::move(it->second.onComplete);
    std::shared_ptr<std::string> retryAfter = std::move(it->second.retryAfter);
    s.active.erase(it);
    std::string body(static_cast<std::size_t>(bodyLength), '\0');
    std::string error(static_cast<std::size_t>(errorLength) + 1, '\0');
    // Retry-After is a number of seconds or an HTTP date: short either way.
    std::string retry(64, '\0');
    JsFetchTake(id, body.data(), error.data(), static_cast<int>(error.size()), retry.data(),
                static_cast<int>(retry.size()));
    error.resize(static_cast<std::size_t>(errorLength));
    if (retryAfter) *retryAfter = retry.c_str();
    if (!error.empty()) {
        status = 0;  // a transport failure has no answer to give
        body.clear();
    }
    Deliver(std::move(onComplete), status, std::move(error), std::move(body));
}

WebRequestWorker& WebRequestWorker::Instance() {
    static WebRequestWorker worker;
    return worker;
}

WebRequestWorker::WebRequestWorker() { MainThreadDispatcher::Pending(); }

WebRequestWorker::~WebRequestWorker() = default;

void WebRequestWorker::Add(Job job) {
    if (emscripten_is_main_runtime_thread()) {
        StartOnMainThread(std::move(job));
        return;
    }
    FetchState& s = Fetches();
    {
        std::lock_guard lock(s.mutex);
        s.queued.push_back(std::move(job));
        ++s.queuedCount;
    }
    MainThreadDispatcher::Enqueue(&StartQueued);
}

void WebRequestWorker::Shutdown() {
    if (!emscripten_is_main_runtime_thread()) {
        MainThreadDispatcher::Enqueue([] { Instance().Shutdown(); });
        return;
    }
    FetchState& s = Fetches();
    JsFetchAbortAll();
    std::map<int, BrowserTransfer> aborted;
    aborted.swap(s.active);
    for (auto& [id, transfer] : aborted) Deliver(std::move(transfer.onComplete), 0, ABORTED_ERROR, {});
    std::vector<Job> leftovers;
    {
        std::lock_guard lock(s.mutex);
        leftovers.swap(s.queued);
        s.queuedCount = 0;
    }
    for (auto& job : leftovers) Deliver(std::move(job.onComplete), 0, ABORTED_ERROR, {});
}

std::size_t WebRequestWorker::InFlight() const {
    FetchState& s = Fetches();
    std::lock_guard lock(s.mutex);
    // `active` is read here from the main thread only (Add and Shutdown change it there).
    return s.active.size() + s.queuedCount;
}

}  // namespace Engine
