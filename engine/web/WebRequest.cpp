/*
 * Builds a request in memory, checks it, and passes it as a Job to the WebRequestWorker, which
 * does the transfer. Both send methods go through Start, which marks the object as used, checks
 * the method, resolves the address and then moves the contents out. A failure found on the way is
 * logged and queued on the MainThreadDispatcher, so a completion never runs inside the call that
 * sent the request. Headers, body and time-outs must be set before sending, since the Job takes
 * them at that moment.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <string_view>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequestWorker.h"

namespace Engine {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for negative values, which a plain
               // char above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An HTTP method is a "token": anything else could break the request line.
bool IsToken(std::string_view text) {
    static constexpr std::string_view EXTRA = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || EXTRA.find(c) != std::string_view::npos;
    });
}

// For log lines: control characters from a caller's text must not start a new line.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    }
    return out;
}

// Created on first use; atomic, so the limit may be read and changed from different threads.
std::atomic<std::size_t>& ResponseLimit() {
    static std::atomic<std::size_t> limit{WebRequest::DEFAULT_MAX_RESPONSE_BYTES};
    return limit;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Failures found before any transfer still complete asynchronously, like every other outcome.
void FailSoon(WebRequest::Completion onComplete, std::string error) {
    Debug::LogWarning("web request not sent: " + error);
    if (!onComplete) return;
    // The lambda is mutable so that the captured error can be moved into the callback.
    MainThreadDispatcher::Enqueue([onComplete = std::move(onComplete), error = std::move(error)]() mutable {
        onComplete(0, std::move(error), {});
    });
}

}  // namespace

WebRequest::WebRequest(std::string methodText, std::string address)
    : method(std::move(methodText)), url(std::move(address)) {}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (!IsToken(name) || HasLineBreak(value)) {
        Debug::LogWarning("web request header refused (bad name or line break in value): \"" + Printable(name) + "\"");
        return;
    }
    const auto same = std::find_if(headers.begin(), headers.end(),
                                   [&](const auto& header) { return EqualsNoCase(header.first, name); });
    // The earlier entry keeps its place and spelling: setting "content-type" after "Content-Type"
    // changes only the value.
    if (same != headers.end()) {
        same->second = std::move(value);
    } else {
        headers.emplace_back(std::move(name), std::move(value));
    }
}

void WebRequest::SetBody(std::string bodyText) { body = std::move(bodyText); }

void WebRequest::SetTimeouts(long connectMs, long totalMs) {
    // Negative values become 0, which means no limit.
    connectTimeoutMs = std::max(0L, connectMs);
    totalTimeoutMs = std::max(0L, totalMs);
}

void WebRequest::SendForAnswer(AnswerCompletion onAnswer) {
    // Shared with the worker, which fills it before it queues the completion; after a failure it
    // is still empty when read here.
    auto retryAfter = std::make_shared<std::string>();
    Start(
        [retryAfter, onAnswer = std::move(onAnswer)](long code, std::string error, std::string text) {
            if (onAnswer) onAnswer({code, std::move(error), std::move(text), *retryAfter});
        },
        retryAfter);
}

void WebRequest::Send(Completion onComplete) { Start(std::move(onComplete), nullptr); }

void WebRequest::Start(Completion onComplete, std::shared_ptr<std::string> retryAfter) {
    if (sent) {
        FailSoon(std::move(onComplete), "the request to " + url + " was already sent");
        return;
    }
    // Set before the checks below, so a request refused for its method or address cannot be sent
    // again either.
    sent = true;
    if (!IsToken(method)) {
        FailSoon(std::move(onComplete), "invalid HTTP method \"" + Printable(method) + "\"");
        return;
    }
    std::string error;
    std::optional<std::string> address = BackendAddress::Resolve(url, error);
    if (!address) {
        FailSoon(std::move(onComplete), std::move(error));
        return;
    }
    // The method is copied, but headers and body are moved out, so their accessors no longer show
    // what was sent. The size limit is read now, so later changes don't affect this request.
    WebRequestWorker::Instance().Add(WebRequestWorker::Job{method, std::move(*address), std::move(headers),
                                                           std::move(body), std::move(onComplete), MaxResponseBytes(),
                                                           connectTimeoutMs, totalTimeoutMs, std::move(retryAfter)});
}

void WebRequest::SetMaxResponseBytes(std::size_t bytes) { ResponseLimit().store(bytes); }

std::size_t WebRequest::MaxResponseBytes() { return ResponseLimit().load(); }

void WebRequest::Shutdown() { WebRequestWorker::Instance().Shutdown(); }

std::size_t WebRequest::InFlight() { return WebRequestWorker::Instance().InFlight(); }

}  // namespace Engine
