#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

/// One HTTP request: method, address, headers and an optional body. Send
/// hands it to the web worker (libcurl on a thread of its own) and returns at
/// once; the completion runs exactly once, on the main thread, through
/// MainThreadDispatcher.
///
/// A target without a scheme ("/v4/games") gets the backend's base address in
/// front (BackendAddress); with no base address configured it fails at once.
/// HTTPS certificates are always verified. No time-out unless one is set
/// (SetTimeouts); redirects are not followed (the caller sees the 3xx answer).
class WebRequest {
public:
    /// (responseCode, error, body). responseCode is 0 when no complete answer
    /// arrived, also when a status line came before the transfer failed (a
    /// connection closed mid-body, a body over MaxResponseBytes); error is the
    /// transport's error text, "" whenever an HTTP answer arrived in full;
    /// body is the whole response body ("" after a transport error).
    using Completion = std::function<void(long responseCode, std::string error, std::string body)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    /// A completion's values, with the answer's "Retry-After" header ("" without one).
    struct Answer {
        long responseCode = 0;
        std::string error;
        std::string body;
        std::string retryAfter;
    };
    using AnswerCompletion = std::function<void(Answer)>;

    /// The method text is sent as given (case included).
    WebRequest(std::string method, std::string url);

    /// Sets a header, replacing one of the same name (names compare without
    /// case). Names or values with line breaks are refused with a warning.
    void SetRequestHeader(std::string name, std::string value);
    /// Attaches a body. It is sent with whatever method was given.
    void SetBody(std::string body);
    /// Milliseconds until the connection must stand and until the whole
    /// exchange must be over; 0 is no limit. A request that runs out ends like
    /// a transport failure (code 0, an error saying it timed out). A browser
    /// has no separate connect limit: only the total one applies there.
    void SetTimeouts(long connectMs, long totalMs);

    const std::string& Method() const { return method; }
    const std::string& Url() const { return url; }
    const Headers& RequestHeaders() const { return headers; }
    const std::optional<std::string>& Body() const { return body; }

    /// Starts the request and returns at once; headers and body move into the
    /// worker. A second Send on the same object fails (code 0).
    void Send(Completion onComplete);
    /// Send, with the answer's "Retry-After" header too.
    void SendForAnswer(AnswerCompletion onAnswer);

    /// Stops the worker thread and releases every libcurl handle. Requests
    /// still in flight complete (through the dispatcher) with code 0 and an
    /// "aborted" error. A later Send starts the worker again. Runs by itself
    /// at process exit.
    static void Shutdown();
    /// Requests handed to the worker and not yet completed.
    static std::size_t InFlight();

    /// Bodies are collected in memory: a longer one fails the request (code 0)
    /// instead of growing without bound. Applies to requests sent afterwards.
    static constexpr std::size_t DEFAULT_MAX_RESPONSE_BYTES = 8 * 1024 * 1024;
    static void SetMaxResponseBytes(std::size_t bytes);
    static std::size_t MaxResponseBytes();

private:
    void Start(Completion onComplete, std::shared_ptr<std::string> retryAfter);

    std::string method;
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    bool sent = false;
};

}  // namespace Engine
