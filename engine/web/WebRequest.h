#pragma once
#include <functional>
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
/// HTTPS certificates are always verified. No time-out is set; redirects are
/// not followed (the caller sees the 3xx answer).
class WebRequest {
public:
    /// (responseCode, error, body). responseCode is 0 when no complete answer
    /// arrived, also when a status line came before the transfer failed (a
    /// connection closed mid-body, a body over MaxResponseBytes); error is the
    /// transport's error text, "" whenever an HTTP answer arrived in full;
    /// body is the whole response body ("" after a transport error).
    using Completion = std::function<void(long responseCode, std::string error, std::string body)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    /// The method text is sent as given (case included).
    WebRequest(std::string method, std::string url);

    /// Sets a header, replacing one of the same name (names compare without
    /// case). Names or values with line breaks are refused with a warning.
    void SetRequestHeader(std::string name, std::string value);
    /// Attaches a body. It is sent with whatever method was given.
    void SetBody(std::string body);

    const std::string& Method() const { return method; }
    const std::string& Url() const { return url; }
    const Headers& RequestHeaders() const { return headers; }
    const std::optional<std::string>& Body() const { return body; }

    /// Starts the request and returns at once; headers and body move into the
    /// worker. A second Send on the same object fails (code 0).
    void Send(Completion onComplete);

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
    std::string method;
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    bool sent = false;
};

}  // namespace Engine
