#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZendrikSDK::Network {

/// Completion of a backend request: (statusCode, message, data).
/// statusCode: the HTTP response code, 0 when no complete answer arrived (also
/// when the transfer failed after a status line, or the body was over
/// Engine::WebRequest::MaxResponseBytes()).
/// message: the transport error text; "" for every HTTP answer, 404 and 500 included.
/// data: the whole response body as text.
using OnRequestFinished = std::function<void(long, std::string, std::string)>;

/// Query parameters in the order the caller inserted them (the order is sent).
using QueryParams = std::vector<std::pair<std::string, std::string>>;

/// The one way the SDK talks to the backend. Stateless: each call builds one
/// request, starts it and returns; the callback runs exactly once on the main
/// thread, whatever the outcome. Success is the caller's decision. No retry
/// or cancellation. Every request has a connect and a total time-out
/// (Timeouts; a request that never ends would otherwise hold its caller's
/// one slot for the rest of the run); running out answers like a transport
/// failure (code 0, the error text in message). Paths without a scheme get
/// the backend address of the deployment in front (Engine::BackendAddress).
///
/// Once the backend has handed out a player secret (CorvanePlayerPrefs::
/// PlayerSecret), every request carries "Authorization: Bearer <secret>",
/// except the requests that obtain one (IsUnauthenticatedPath). The secret
/// never appears in a developer log line.
class RestClient {
public:
    using OnRequestFinished = Network::OnRequestFinished;

    /// Milliseconds; 0 is no limit.
    struct Timeouts {
        long connectMs = 10000;
        long totalMs = 30000;
    };
    /// The time-outs of requests sent afterwards.
    static void SetTimeouts(Timeouts timeouts);
    static Timeouts CurrentTimeouts();

    /// A completion with what callers that pace themselves need as well.
    struct Reply {
        long statusCode = 0;
        std::string message;
        std::string data;
        /// The answer's "Retry-After" in seconds (delta-seconds form); none
        /// when absent or not a number.
        std::optional<double> retryAfterSeconds;
    };
    using OnReply = std::function<void(Reply)>;

    /// Told of every 401 to a request that needs the player's proof (not
    /// IsUnauthenticatedPath), with the request's path, before its caller.
    /// One listener (the identity's owner); null: nobody.
    static void SetUnauthorizedListener(std::function<void(const std::string& path)> listener);

    /// Put in front of every path; empty, so the path alone is the address.
    static constexpr const char* DOMAIN = "";

    /// `method` is sent as given; only exactly "POST" or "PUT" carry a
    /// non-empty `sJson`, as "application/json". Absent or empty
    /// `queryParams` add nothing to the address.
    static void SendRequest(const std::string& method, const std::string& path, std::optional<QueryParams> queryParams,
                            std::optional<std::string> sJson, OnRequestFinished onRequestFinished);
    static void SendGetRequest(const std::string& path, std::optional<QueryParams> queryParams,
                               OnRequestFinished onRequestFinished);
    /// A POST never carries query parameters.
    static void SendPostRequest(const std::string& path, std::optional<std::string> sJson,
                                OnRequestFinished onRequestFinished);
    /// SendPostRequest with the Reply form; `totalMs` (when given) replaces
    /// the total time-out for this request.
    static void SendPostForReply(const std::string& path, std::optional<std::string> sJson, std::optional<long> totalMs,
                                 OnReply onReply);

    /// Registration and account log-in: the requests that hand out a player
    /// secret, sent without one. Path only ("/v3/games/players"), or a full
    /// address whose path is one of them; a query does not count.
    static bool IsUnauthenticatedPath(std::string_view path);
    /// `text` with every occurrence of the stored player secret replaced, for
    /// log lines of any origin.
    static std::string RedactSecret(std::string text);
    /// A body as the developer log shows it: secret members redacted, at most
    /// a few KB (marked as cut), not shown when it cannot be redacted.
    static std::string BodyForLog(const std::string& body);
    /// "Retry-After" text as seconds: a non-negative whole number; else none.
    static std::optional<double> ParseRetryAfter(std::string_view text);

private:
    static void Send(const std::string& method, const std::string& path, std::optional<QueryParams> queryParams,
                     std::optional<std::string> sJson, std::optional<long> totalMs, OnReply onReply);
};

}  // namespace ZendrikSDK::Network
