#include "services/network/RestClient.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/app/Application.h"
#include "engine/data/JsonLimits.h"
#include "engine/log/Debug.h"
#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "services/prefs/CorvanePlayerPrefs.h"

namespace ZendrikSDK::Network {
namespace {

using Engine::Debug;

// application/x-www-form-urlencoded over the UTF-8 bytes: alphanumerics and
// "*-._" stay, space becomes "+", every other byte is %XX.
std::string FormEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte == '*' || byte == '-' || byte == '.' || byte == '_') {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0x0F]);
        }
    }
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Account binding sends provider access tokens and gets login tokens back;
// the developer log must not keep them.
bool IsSecretName(std::string_view name) {
    const std::string lower = Lower(name);
    for (std::string_view word : {"token", "password", "secret"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

bool RedactMembers(nlohmann::ordered_json& node) {
    bool changed = false;
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (IsSecretName(it.key())) {
                it.value() = "<redacted>";
                changed = true;
            } else {
                changed = RedactMembers(it.value()) || changed;
            }
        }
    } else if (node.is_array()) {
        for (auto& element : node) changed = RedactMembers(element) || changed;
    }
    return changed;
}

constexpr std::string_view UNAUTHENTICATED_PATHS[] = {
    "/v3/games/players",         // registration
    "/v4/games/services/login",  // account log-in
};

constexpr std::string_view REDACTED = "<redacted>";
// A log line costs its size on the thread that writes it: bodies are cut.
constexpr std::size_t LOG_BODY_BYTES = 4096;
// Redacting means parsing the whole body; past this size it is not worth it.
constexpr std::size_t REDACT_MAX_BYTES = 64 * 1024;

std::string ReplaceAll(std::string text, std::string_view what) {
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + REDACTED.size())) {
        text.replace(at, what.size(), REDACTED);
    }
    return text;
}

std::string Cut(std::string text) {
    if (text.size() <= LOG_BODY_BYTES) return text;
    const std::size_t total = text.size();
    std::size_t keep = LOG_BODY_BYTES;
    // Not in the middle of a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    text.resize(keep);
    return text + "... <cut: " + std::to_string(total) + " bytes in all>";
}

// The text for a log line: unchanged unless it holds a secret member, whose
// value is then replaced; at most LOG_BODY_BYTES of it. Text that may hold a
// secret but cannot be redacted (not JSON, nested too deep, too long) is not
// shown at all. `secret` (the stored player secret) is scrubbed wherever it
// stands.
std::string ForLog(const std::string& original, const std::string& secret) {
    const std::string text = ReplaceAll(original, secret);
    const std::string lower = Lower(text);
    const bool suspicious = lower.find("token") != std::string::npos || lower.find("password") != std::string::npos ||
                            lower.find("secret") != std::string::npos || text.find("\\u") != std::string::npos;
    if (!suspicious) return Cut(text);
    const std::string hidden = "<" + std::to_string(text.size()) + " bytes, not shown>";
    if (text.size() > REDACT_MAX_BYTES) return hidden;
    std::string error;
    // RedactMembers recurses: the depth is bounded before it runs.
    auto json = Engine::JsonLimits::ParseOrdered(text, "log", error);
    if (!json) return hidden;
    return Cut(RedactMembers(*json) ? json->dump() : text);
}

}  // namespace

bool RestClient::IsUnauthenticatedPath(std::string_view path) {
    if (Engine::BackendAddress::HasScheme(path)) {
        // Drop "scheme://authority" so only the path is compared.
        const std::size_t authority = path.find("://") + 3;
        const std::size_t slash = path.find('/', authority);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    for (const std::string_view open : UNAUTHENTICATED_PATHS) {
        if (path == open) return true;
    }
    return false;
}

std::string RestClient::RedactSecret(std::string text) {
    return ReplaceAll(std::move(text), CorvanePlayerPrefs::PlayerSecret());
}

namespace {

struct TimeoutSetting {
    std::mutex mutex;
    RestClient::Timeouts value;
    std::function<void(const std::string&)> unauthorized;
};

TimeoutSetting& Setting() {
    static TimeoutSetting setting;
    return setting;
}

}  // namespace

void RestClient::SetTimeouts(Timeouts timeouts) {
    std::lock_guard lock(Setting().mutex);
    Setting().value = timeouts;
}

RestClient::Timeouts RestClient::CurrentTimeouts() {
    std::lock_guard lock(Setting().mutex);
    return Setting().value;
}

void RestClient::SetUnauthorizedListener(std::function<void(const std::string& path)> listener) {
    std::lock_guard lock(Setting().mutex);
    Setting().unauthorized = std::move(listener);
}

std::optional<double> RestClient::ParseRetryAfter(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 9) return std::nullopt;
    double seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}

void RestClient::SendRequest(const std::string& method, const std::string& path, std::optional<QueryParams> queryParams,
                             std::optional<std::string> sJson, OnRequestFinished onRequestFinished) {
    Send(method, path, std::move(queryParams), std::move(sJson), std::nullopt,
         [onRequestFinished = std::move(onRequestFinished)](Reply reply) {
             if (onRequestFinished)
                 onRequestFinished(reply.statusCode, std::move(reply.message), std::move(reply.data));
         });
}

void RestClient::SendPostForReply(const std::string& path, std::optional<std::string> sJson,
                                  std::optional<long> totalMs, OnReply onReply) {
    Send("POST", path, std::nullopt, std::move(sJson), totalMs, std::move(onReply));
}

void RestClient::Send(const std::string& method, const std::string& path, std::optional<QueryParams> queryParams,
                      std::optional<std::string> sJson, std::optional<long> totalMs, OnReply onReply) {
    std::string url = std::string(DOMAIN) + path;
    if (queryParams && !queryParams->empty()) {
        url += '?';
        bool first = true;
        for (const auto& [key, value] : *queryParams) {
            if (!first) url += '&';
            first = false;
            url += FormEncode(key);
            url += '=';
            url += FormEncode(value);
        }
    }
    const std::string secret = CorvanePlayerPrefs::PlayerSecret();
    Debug::Log("rest request url: " + ReplaceAll(url, secret));

    Engine::WebRequest request(method, url);
    // Case-sensitive on purpose: "post" is sent, but without a body.
    if ((method == "POST" || method == "PUT") && sJson && !sJson->empty()) {
        Debug::Log("Post body: " + ForLog(*sJson, secret));
        request.SetRequestHeader("Content-Type", "application/json");
        request.SetBody(std::move(*sJson));
    }

    const std::string packageName = Engine::Application::Identifier();
    request.SetRequestHeader("pn", packageName);
    request.SetRequestHeader("p", "1");
    Debug::Log("Request Header pn: " + packageName + " p: 1");
    if (!secret.empty() && !IsUnauthenticatedPath(path)) {
        // The value stays out of the log; only its presence is noted.
        request.SetRequestHeader("Authorization", "Bearer " + secret);
        Debug::Log("Request Header Authorization: Bearer " + std::string(REDACTED));
    }

    const Timeouts timeouts = CurrentTimeouts();
    request.SetTimeouts(timeouts.connectMs, totalMs.value_or(timeouts.totalMs));

    const bool needsProof = !IsUnauthenticatedPath(path);
    request.SendForAnswer([onReply = std::move(onReply), needsProof, path](Engine::WebRequest::Answer answer) {
        // Read again: the answer may just have brought or replaced the secret
        // (it is stored by the caller, after these lines, so the member name
        // redaction covers a new one).
        const std::string secretNow = CorvanePlayerPrefs::PlayerSecret();
        Debug::Log("http response code: " + std::to_string(answer.responseCode));
        Debug::Log("error message: " + ReplaceAll(answer.error, secretNow));
        Debug::Log("str response: " + ForLog(answer.body, secretNow));
        if (answer.responseCode == 401 && needsProof) {
            std::function<void(const std::string&)> listener;
            {
                std::lock_guard lock(Setting().mutex);
                listener = Setting().unauthorized;
            }
            if (listener) listener(path);
        }
        if (onReply) {
            onReply({answer.responseCode, std::move(answer.error), std::move(answer.body),
                     ParseRetryAfter(answer.retryAfter)});
        }
    });
}

std::string RestClient::BodyForLog(const std::string& body) { return ForLog(body, {}); }

void RestClient::SendGetRequest(const std::string& path, std::optional<QueryParams> queryParams,
                                OnRequestFinished onRequestFinished) {
    SendRequest("GET", path, std::move(queryParams), std::nullopt, std::move(onRequestFinished));
}

void RestClient::SendPostRequest(const std::string& path, std::optional<std::string> sJson,
                                 OnRequestFinished onRequestFinished) {
    SendRequest("POST", path, std::nullopt, std::move(sJson), std::move(onRequestFinished));
}

}  // namespace ZendrikSDK::Network
