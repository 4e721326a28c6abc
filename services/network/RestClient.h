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
/// thread, whatever the outcome. Success is the caller's decision. No
/// time-out, retry or cancellation. Paths without a scheme get the backend
/// address of the deployment in front (Engine::BackendAddress).
///
/// Once the backend has handed out a player secret (CorvanePlayerPrefs::
/// PlayerSecret), every request carries "Authorization: Bearer <secret>",
/// except the requests that obtain one (IsUnauthenticatedPath). The secret
/// never appears in a developer log line.
class RestClient {
public:
    using OnRequestFinished = Network::OnRequestFinished;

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
};

}  // namespace ZendrikSDK::Network
