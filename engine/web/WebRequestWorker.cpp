#include "engine/web/WebRequestWorker.h"

#include <curl/curl.h>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/threading/MainThreadDispatcher.h"

namespace Engine {
namespace {

constexpr int POLL_LIMIT_MS = 1000;  // curl shortens this when its own timers need it
constexpr const char* ABORTED_ERROR = "request aborted: the web layer was shut down";

CURLM* AsMulti(void* handle) { return static_cast<CURLM*>(handle); }

bool SameHeaderName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void Deliver(std::function<void(long, std::string, std::string)> onComplete, long code, std::string error,
             std::string body) {
    if (!onComplete) return;
    MainThreadDispatcher::Enqueue(
        [onComplete = std::move(onComplete), code, error = std::move(error), body = std::move(body)]() mutable {
            onComplete(code, std::move(error), std::move(body));
        });
}

}  // namespace

struct WebRequestWorker::Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;  // curl reads it in place: must live as long as the transfer
    std::string response;
    std::size_t maxResponseBytes = 0;
    bool tooLarge = false;
    std::string url;
    std::shared_ptr<std::string> retryAfter;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::function<void(long, std::string, std::string)> onComplete;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    std::string ErrorText(CURLcode result) const {
        if (result == CURLE_OK) return {};
        if (result == CURLE_OPERATION_TIMEDOUT) {
            return "the request to " + url + " timed out" +
                   (errorBuffer[0] != '\0' ? ": " + std::string(errorBuffer) : std::string());
        }
        if (tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            return "the reply from " + url + " is larger than the limit of " + std::to_string(maxResponseBytes) +
                   " bytes";
        }
        return errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
    }
};

namespace {

// Returning less than was handed over makes curl end the transfer with a write error.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* transfer = static_cast<WebRequestWorker::Transfer*>(target);
    const std::size_t bytes = size * count;
    if (bytes > transfer->maxResponseBytes - std::min(transfer->maxResponseBytes, transfer->response.size())) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->response.append(data, bytes);
    return bytes;
}

// Returns "" on success, else why the handle could not be prepared.
std::string Configure(CURL* easy, WebRequestWorker::Job& job, curl_slist*& headerList, std::string& requestBody) {
    bool ok = true;
    const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };

    set(curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));    // signals and threads do not mix
    set(curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L));  // the caller's path, dot segments and all
    // Only web protocols, also after a redirect header; certificate checks stay at curl's defaults (on).
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    // A time-out ends the transfer like any transport failure (code 0).
    if (job.connectTimeoutMs > 0) set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs));
    if (job.totalTimeoutMs > 0) set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job.totalTimeoutMs));

    const std::string& method = job.method;
    // Methods that always carry a body get an explicit empty one, so servers
    // see "Content-Length: 0" instead of waiting for a body.
    const bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
    if (job.body) {
        requestBody = std::move(*job.body);
        set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody.size())));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody.data()));
        if (method != "POST") set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
    } else if (method == "GET") {
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    } else if (method == "HEAD") {
        set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    } else if (bodyMethod) {
        set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0)));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, ""));
        if (method != "POST") set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
    } else {
        set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
    }

    bool hasContentType = false;
    bool hasExpect = false;
    const auto append = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headerList, line.c_str());
        if (!grown) {
            ok = false;
            return;
        }
        headerList = grown;
    };
    for (const auto& [name, value] : job.headers) {
        hasContentType = hasContentType || SameHeaderName(name, "Content-Type");
        hasExpect = hasExpect || SameHeaderName(name, "Expect");
        // "Name;" is curl's way of sending a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // curl would otherwise invent a form content type for any body it posts.
    if (!hasContentType && (job.body || bodyMethod)) append("Content-Type:");
    // No "Expect: 100-continue" round trip before larger bodies.
    if (!hasExpect) append("Expect:");
    if (headerList) set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList));

    return ok ? std::string() : std::string("could not prepare the request for ") + job.url;
}

}  // namespace

WebRequestWorker& WebRequestWorker::Instance() {
    static WebRequestWorker worker;
    return worker;
}

WebRequestWorker::WebRequestWorker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Make the dispatcher's queue exist before this object, so it is destroyed
    // after it: the worker thread may enqueue until the very end.
    MainThreadDispatcher::Pending();
}

WebRequestWorker::~WebRequestWorker() {
    // At process exit nobody drains the dispatcher any more: drop the callbacks.
    StopAndFail(false);
    curl_global_cleanup();
}

void WebRequestWorker::Add(Job job) {
    std::unique_lock lock(mutex);
    if (stopping) {
        lock.unlock();
        Deliver(std::move(job.onComplete), 0, ABORTED_ERROR, {});
        return;
    }
    if (!running) {
        multi = curl_multi_init();
        if (!multi) {
            lock.unlock();
            Deliver(std::move(job.onComplete), 0, "could not create the web transfer handle", {});
            return;
        }
        running = true;
        thread = std::thread(&WebRequestWorker::Run, this);
    }
    incoming.push_back(std::move(job));
    ++inFlight;
    curl_multi_wakeup(AsMulti(multi));
}

void WebRequestWorker::Shutdown() { StopAndFail(true); }

std::size_t WebRequestWorker::InFlight() const {
    std::lock_guard lock(mutex);
    return inFlight;
}

void WebRequestWorker::Run() {
    CURLM* handle = nullptr;
    {
        std::lock_guard lock(mutex);
        handle = AsMulti(multi);
    }
    for (;;) {
        std::vector<Job> jobs;
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            jobs.swap(incoming);
        }
        for (auto& job : jobs) {
            auto transfer = std::make_unique<Transfer>();
            transfer->onComplete = std::move(job.onComplete);
            transfer->maxResponseBytes = job.maxResponseBytes;
            transfer->url = job.url;
            transfer->retryAfter = job.retryAfter;
            transfer->easy = curl_easy_init();
            std::string problem = transfer->easy
                                      ? Configure(transfer->easy, job, transfer->headerList, transfer->requestBody)
                                      : std::string("could not create a web transfer");
            if (problem.empty()) {
                curl_easy_setopt(transfer->easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
                curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, &CollectBody);
                curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
                // A declared length over the limit fails before any of the body is read.
                curl_easy_setopt(transfer->easy, CURLOPT_MAXFILESIZE_LARGE,
                                 static_cast<curl_off_t>(transfer->maxResponseBytes));
                if (curl_multi_add_handle(handle, transfer->easy) == CURLM_OK) {
                    active.push_back(std::move(transfer));
                    continue;
                }
                problem = "could not start the web transfer";
            }
            Deliver(std::move(transfer->onComplete), 0, std::move(problem), {});
            std::lock_guard lock(mutex);
            --inFlight;
        }
        int stillRunning = 0;
        curl_multi_perform(handle, &stillRunning);
        FinishTransfers();
        curl_multi_poll(handle, nullptr, 0, POLL_LIMIT_MS, nullptr);
    }
}

void WebRequestWorker::FinishTransfers() {
    CURLM* handle = AsMulti(multi);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(handle, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;  // read before the handle goes away
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        curl_multi_remove_handle(handle, easy);
        const auto it = std::find_if(active.begin(), active.end(), [easy](const auto& t) { return t->easy == easy; });
        if (it == active.end()) continue;
        std::unique_ptr<Transfer> done = std::move(*it);
        active.erase(it);
        if (done->retryAfter) {
            curl_header* header = nullptr;
            if (result == CURLE_OK &&
                curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header) {
                *done->retryAfter = header->value;
            }
        }
        // A status line is not a success: a transfer that failed after it
        // (connection closed mid-body, reply too large) has no answer to give.
        if (result != CURLE_OK) {
            code = 0;
            done->response.clear();
        }
        Deliver(std::move(done->onComplete), code, done->ErrorText(result), std::move(done->response));
        std::lock_guard lock(mutex);
        --inFlight;
    }
}

void WebRequestWorker::StopAndFail(bool deliverAborted) {
    std::thread worker;
    {
        std::lock_guard lock(mutex);
        if (!running || stopping) return;
        stopping = true;
        worker = std::move(thread);
        curl_multi_wakeup(AsMulti(multi));
    }
    if (worker.joinable()) worker.join();

    std::vector<Job> leftovers;
    {
        std::lock_guard lock(mutex);
        leftovers.swap(incoming);
    }
    for (auto& transfer : active) {
        curl_multi_remove_handle(AsMulti(multi), transfer->easy);
        if (deliverAborted) Deliver(std::move(transfer->onComplete), 0, ABORTED_ERROR, std::move(transfer->response));
    }
    active.clear();
    if (deliverAborted) {
        for (auto& job : leftovers) Deliver(std::move(job.onComplete), 0, ABORTED_ERROR, {});
    }
    leftovers.clear();
    curl_multi_cleanup(AsMulti(multi));

    std::lock_guard lock(mutex);
    multi = nullptr;
    inFlight = 0;
    running = false;
    stopping = false;
}

}  // namespace Engine
