/*
 * Carries one client connection through its requests, one at a time. Read fills the buffer, Parse
 * feeds it to the parser, Dispatch hands a finished request to the app, and Answer writes the
 * response; Answered then goes on to the next request or shuts the connection down. The handling
 * flag stops parsing and mutes the timeouts while an answer is under way. Pending socket
 * operations hold a shared pointer to the connection, which keeps it and its buffers alive. The
 * connection count and the body budget are shared with other connections.
 */
#include "server/http/HttpConnection.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>

namespace GameServer {
namespace {

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

/// The address as Asio writes it; IPv4 by hand, sparing inet_ntop's
/// formatted printing on every connection.
std::string PeerText(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    auto endpoint = socket.remote_endpoint(error);
    if (error) return "";
    auto address = endpoint.address();
    if (!address.is_v4()) return address.to_string();
    auto bytes = address.to_v4().to_bytes();
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

bool IsHealthProbe(const HttpRequest& request) {
    return (request.method == "GET" || request.method == "HEAD") &&
           (request.path == "/healthz" || request.path == "/readyz");
}

}  // namespace

HttpConnection::HttpConnection(GameServerApp& app, ConnectionShared& shared, asio::ip::tcp::socket socket, bool console)
    : app(app), shared(shared), socket(std::move(socket)), timer(this->socket.get_executor()), console(console) {
    shared.connections.fetch_add(1);
    app.Counters().AddConnections(1);
}

HttpConnection::~HttpConnection() {
    // Gives back a body reservation still held when the connection ends without reaching Answer.
    Release();
    shared.connections.fetch_sub(1);
    app.Counters().AddConnections(-1);
}

// Separate from the constructor because ArmTimer and Read need a shared pointer that already owns
// this object.
void HttpConnection::Start() {
    int count = shared.connections.load();
    // The count includes this connection, added in the constructor. With a maximum of 100, the
    // 101st is still read so that it can get a 503 or a health probe's answer; past the extra
    // reserve the socket is closed without a word.
    if (count > shared.maxConnections) {
        overLimit = true;
        app.Counters().CountConnectionRefused();
        if (count > shared.maxConnections + ConnectionShared::OVER_LIMIT_RESERVE) {
            asio::error_code ignored;
            socket.close(ignored);
            return;
        }
    }
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    peer = PeerText(socket);
    ArmTimer(overLimit ? std::chrono::seconds(2) : shared.idleTimeout, false);
    Read();
}

void HttpConnection::Read() {
    // Parse reads again only once the buffer is used up, so this rewind offers its full size to
    // the next read.
    if (bufferStart == bufferEnd) bufferStart = bufferEnd = 0;
    auto self = shared_from_this();
    socket.async_read_some(asio::buffer(buffer.data() + bufferEnd, buffer.size() - bufferEnd),
                           [self](const asio::error_code& error, std::size_t n) {
                               if (error) {
                                   // The client went away: an answer being made is dropped when it comes.
                                   self->closeAfter = true;
                                   if (!self->handling) {
                                       asio::error_code ignored;
                                       self->socket.close(ignored);
                                       self->timer.cancel();
                                   }
                                   return;
                               }
                               self->bufferEnd += n;
                               self->Parse();
                           });
}

void HttpConnection::Parse() {
    while (bufferStart < bufferEnd && !handling) {
        bool wasStarted = parser.Started();
        std::size_t used = 0;
        auto event = parser.Feed(buffer.data() + bufferStart, bufferEnd - bufferStart, used);
        // Bytes past the end of this request stay in the buffer; Answered calls Parse again to
        // take them up.
        bufferStart += used;
        // Armed once, when a request's first bytes arrive without completing its headers. Later
        // pieces do not extend the deadline, so a client sending byte by byte cannot stretch it.
        if (!wasStarted && parser.Started() && event == RequestParser::Event::NeedMore)
            ArmTimer(overLimit ? std::chrono::seconds(2) : shared.headerTimeout, true);
        switch (event) {
            case RequestParser::Event::NeedMore: break;
            case RequestParser::Event::HeadersDone:
                // False means Refuse is already answering, so neither parsing nor reading may go
                // on.
                if (!OnHeaders()) return;
                break;
            case RequestParser::Event::MessageDone: Dispatch(); return;
            case RequestParser::Event::Error:
                // Only a 413 carries a body limit; -1 goes with other errors.
                Refuse(parser.ErrorStatus(), parser.ErrorText(), 0,
                       parser.ErrorStatus() == 413 ? static_cast<long long>(app.BodyLimitOf(nullptr)) : -1);
                return;
        }
    }
    if (!handling && socket.is_open()) Read();
}

bool HttpConnection::OnHeaders() {
    const HttpRequest& request = parser.Request();
    // Over the limit, health probes still get through, so the server's state can be asked while it
    // is full. Dispatch closes the connection after that answer.
    if (overLimit && !IsHealthProbe(request)) {
        Refuse(503, "too many connections", 1);
        return false;
    }
    RouteMatch match = GameServerApp::Routes().Match(request.method, request.path);
    std::size_t limit = app.BodyLimitOf(match.route);
    auto length = parser.ContentLength();
    if (length && *length > limit) {
        Refuse(413, "request body larger than " + std::to_string(limit) + " bytes", 0, static_cast<long long>(limit));
        return false;
    }
    // A chunked body may grow to the limit: it reserves all of it.
    std::int64_t need = static_cast<std::int64_t>(length ? *length : limit);
    if (need > 0) {
        // Adds first and checks afterwards, so two connections cannot both claim the same
        // remaining room. With a budget of 100 and 90 in use, a need of 20 makes 110: the 20 are
        // taken back and the request gets a 503.
        if (shared.bodyBytes.fetch_add(need) + need > shared.bodyBudget) {
            shared.bodyBytes.fetch_sub(need);
            Refuse(503, "too many request bodies in flight", 1);
            return false;
        }
        // Set only after the claim succeeded, so Release gives back exactly what was taken and a
        // refused claim is not subtracted twice.
        reserved = need;
        app.Counters().SetInflightBodyBytes(shared.bodyBytes.load());
    }
    // A chunked body has no length to compare beforehand, so the parser needs the limit too.
    parser.SetBodyLimit(limit);
    if (need > 0) ArmTimer(shared.bodyTimeout, true);
    return true;
}

void HttpConnection::Dispatch() {
    handling = true;
    // The header and body deadlines end here; the time a handler takes is not bounded by this
    // timer.
    timer.cancel();
    if (!parser.KeepAlive() || overLimit || shared.closing.load()) closeAfter = true;
    shared.busy.fetch_add(1);
    app.Counters().AddInFlight(1);
    HttpRequest request = std::move(parser.Request());
    request.peer = peer;
    // Noted before the request is moved away, since Answer needs it to leave out the body.
    bool head = request.method == "HEAD";
    auto self = shared_from_this();
    auto answer = [self, head](HttpResponse response) {
        // The app may call this from another thread. Posting to the socket's executor brings the
        // connection's state back to where its other callbacks run, and the captured self keeps
        // the connection alive until then.
        asio::post(self->socket.get_executor(), [self, head, response = std::move(response)]() mutable {
            self->shared.busy.fetch_sub(1);
            self->app.Counters().AddInFlight(-1);
            self->Answer(std::move(response), head);
        });
    };
    if (console) {
        app.HandleConsoleAsync(std::move(request), std::move(answer));
    } else {
        app.HandleAsync(std::move(request), std::move(answer));
    }
}

// Answers a request that does not reach a handler. The connection closes afterwards because the
// rest of the request may be unread, so the start of a next one is not known. Only method, path
// and peer are passed on.
void HttpConnection::Refuse(int status, const std::string& message, int retryAfter, long long limit) {
    handling = true;
    closeAfter = true;
    ApiError error(status, message);
    error.retryAfter = retryAfter;
    error.limit = limit;
    HttpRequest head;
    head.method = parser.Request().method;
    head.path = parser.Request().path;
    head.peer = peer;
    Answer(app.Refuse(head, error), false);
}

void HttpConnection::Answer(HttpResponse response, bool head) {
    // Comes before the open check, so the body budget is returned even when the client has gone.
    Release();
    if (!socket.is_open()) return;
    // Looked at again because closing may have begun while the handler ran.
    if (shared.closing.load()) closeAfter = true;
    // The member buffer has to stay unchanged until async_write completes, as Asio does not copy
    // it.
    out.clear();
    out.reserve(160 + response.body.size());
    out += "HTTP/1.1 ";
    out += std::to_string(response.status);
    out += ' ';
    out += Reason(response.status);
    out += "\r\n";
    // A 204 (a preflight's answer) carries neither a body nor its headers.
    if (response.status != 204) {
        out += "Content-Type: ";
        out += response.contentType;
        out += "\r\nContent-Length: ";
        // A HEAD answer also states the length here, though no body follows.
        out += std::to_string(response.file ? response.file->size : response.body.size());
        out += "\r\n";
    }
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (closeAfter) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head && !response.file) out += response.body;
    auto self = shared_from_this();
    std::shared_ptr<BodyFile> file = head ? nullptr : response.file;
    asio::async_write(socket, asio::buffer(out), [self, file](const asio::error_code& error, std::size_t) {
        if (!error && file) {
            self->SendFile(file, 0);
            return;
        }
        self->Answered(error);
    });
}

// Sends the file in pieces, starting the next only when the last is written, so one chunk at most
// is in memory. A file of 150000 bytes goes out as 65536, 65536 and 18928 when each read is full.
void HttpConnection::SendFile(std::shared_ptr<BodyFile> file, std::uint64_t offset) {
    constexpr std::size_t CHUNK = 64 * 1024;
    if (offset >= file->size) {
        Answered({});
        return;
    }
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, file->size - offset)));
    const ssize_t got = ::pread(file->fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (got <= 0) {
        // The length is promised already: a short file can only end the connection.
        closeAfter = true;
        Answered(asio::error::eof);
        return;
    }
    // pread may return less than asked; only those bytes are sent, and the next call continues
    // right after them.
    out.resize(static_cast<std::size_t>(got));
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(out), [self, file, offset](const asio::error_code& error, std::size_t sent) {
        if (error) {
            self->Answered(error);
            return;
        }
        self->SendFile(file, offset + sent);
    });
}

void HttpConnection::Answered(const asio::error_code& error) {
    // Cleared before Parse, whose loop would otherwise not run.
    handling = false;
    if (error || closeAfter) {
        Shutdown();
        return;
    }
    // Readies the parser for the next request before Parse feeds it bytes that may already be
    // waiting.
    parser.Next();
    ArmTimer(shared.idleTimeout, false);
    Parse();
}

void HttpConnection::Release() {
    if (reserved == 0) return;
    shared.bodyBytes.fetch_sub(reserved);
    reserved = 0;
}

void HttpConnection::ArmTimer(std::chrono::seconds after, bool answer408) {
    // Setting a new expiry cancels the earlier wait, whose callback then gets an error and
    // returns. One timer thus serves the idle, header and body deadlines in turn.
    timer.expires_after(after);
    // A weak pointer, so that a waiting timer alone does not keep the connection alive.
    std::weak_ptr<HttpConnection> weak = weak_from_this();
    timer.async_wait([weak, answer408](const asio::error_code& error) {
        auto self = weak.lock();
        // An expiry already queued when Dispatch cancels the timer arrives without an error; the
        // handling check stops it.
        if (error || !self || self->handling) return;
        // A request cut off midway gets a 408; an idle connection has none to answer and is just
        // closed.
        if (answer408) {
            self->Refuse(408, "request timed out");
            return;
        }
        asio::error_code ignored;
        self->socket.close(ignored);
    });
}

void HttpConnection::Shutdown() {
    // Half-close, then read what the client still sends for a moment: closing
    // with unread bytes would reset the connection and could lose the answer.
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    // Bounds the draining: a client that keeps sending is cut off after 2 seconds, when the close
    // makes the pending read fail.
    timer.expires_after(std::chrono::seconds(2));
    auto self = shared_from_this();
    timer.async_wait([self](const asio::error_code&) {
        asio::error_code ignoredClose;
        self->socket.close(ignoredClose);
    });
    Drain();
}

void HttpConnection::Drain() {
    auto self = shared_from_this();
    // The bytes read are dropped, so the whole buffer can be overwritten each time. The loop ends
    // with the error that the client's close or the timer brings.
    socket.async_read_some(asio::buffer(buffer), [self](const asio::error_code& error, std::size_t) {
        if (!error) {
            self->Drain();
            return;
        }
        asio::error_code ignored;
        self->socket.close(ignored);
        self->timer.cancel();
    });
}

}  // namespace GameServer
