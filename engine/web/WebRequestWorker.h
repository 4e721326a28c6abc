#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Engine {

/// Runs web requests on libcurl's multi interface, on one thread of its own:
/// the thread sleeps in curl_multi_poll and is woken by curl_multi_wakeup
/// when work arrives, so any number of transfers share it. Completions are
/// handed to MainThreadDispatcher. Internal to engine/web (WebRequest is the
/// public face).
class WebRequestWorker {
public:
    struct Job {
        std::string method;
        std::string url;  // complete, with scheme
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> body;
        std::function<void(long, std::string, std::string)> onComplete;
        std::size_t maxResponseBytes = 0;  // a longer body fails the request
        long connectTimeoutMs = 0;         // 0: none
        long totalTimeoutMs = 0;           // 0: none
        /// Given: receives the answer's "Retry-After" value ("" without one)
        /// before onComplete is handed to the dispatcher.
        std::shared_ptr<std::string> retryAfter;
    };

    /// One transfer in flight (defined in the source; public for curl's callbacks there).
    struct Transfer;

    static WebRequestWorker& Instance();

    /// Queues a job (starting the thread if needed) and returns at once.
    void Add(Job job);
    /// Stops the thread, fails what is in flight with code 0 and an "aborted"
    /// error (through the dispatcher), and releases every handle.
    void Shutdown();
    std::size_t InFlight() const;

    ~WebRequestWorker();
    WebRequestWorker(const WebRequestWorker&) = delete;
    WebRequestWorker& operator=(const WebRequestWorker&) = delete;

private:
    WebRequestWorker();
    void Run();
    void StartTransfer(std::unique_ptr<Transfer> transfer);
    void FinishTransfers();
    void StopAndFail(bool deliverAborted);

    mutable std::mutex mutex;
    void* multi = nullptr;  // CURLM*, kept out of this header
    std::thread thread;
    bool running = false;
    bool stopping = false;
    std::vector<Job> incoming;                      // guarded by mutex
    std::vector<std::unique_ptr<Transfer>> active;  // worker thread only (while running)
    std::size_t inFlight = 0;                       // guarded by mutex
};

}  // namespace Engine
