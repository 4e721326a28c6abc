/*
 * Turns raw bytes into an HttpRequest with the http_parser C library. Feed runs the library, whose
 * callbacks collect the URL, headers and body in the RequestParser found through the library's
 * data pointer. The callbacks pause the library after the headers and again after the whole
 * message, and leave the event for Feed to return. The caller sets the body limit at the first
 * stop and calls Next after the second. A failure is kept in errorStatus and ends the parser's use
 * for good.
 */
#include "server/http/RequestParser.h"

#include <http_parser.h>

#include <cctype>

namespace GameServer {

// Defined here so that the header needs no http_parser types.
struct RequestParser::State {
    http_parser parser{};
    http_parser_settings settings{};
};

/// The C callbacks, each handing on to the parser object in `data`.
struct RequestParserCallbacks {
    static RequestParser& Self(http_parser* parser) { return *static_cast<RequestParser*>(parser->data); }

    static int OnMessageBegin(http_parser* parser) {
        Self(parser).started = true;
        return 0;
    }
    // One URL, name or value can come in several pieces when it spans Feed calls, so these
    // callbacks append.
    static int OnUrl(http_parser* parser, const char* at, std::size_t length) {
        auto& self = Self(parser);
        // One count covers the URL and all header names and values, without separators. It is
        // checked before the append, so the stored text stays within the limit.
        self.headerBytes += length;
        if (self.headerBytes > RequestParser::MAX_HEADER_BYTES) return self.Fail(431, "request line too long");
        self.url.append(at, length);
        return 0;
    }
    static int OnHeaderField(http_parser* parser, const char* at, std::size_t length) {
        auto& self = Self(parser);
        // A name after a value means the previous header is complete; a name after a name is just
        // its next piece.
        if (self.inValue) self.FinishField();
        self.headerBytes += length;
        if (self.headerBytes > RequestParser::MAX_HEADER_BYTES) return self.Fail(431, "headers too large");
        self.field.append(at, length);
        return 0;
    }
    static int OnHeaderValue(http_parser* parser, const char* at, std::size_t length) {
        auto& self = Self(parser);
        self.inValue = true;
        self.headerBytes += length;
        if (self.headerBytes > RequestParser::MAX_HEADER_BYTES) return self.Fail(431, "headers too large");
        self.value.append(at, length);
        return 0;
    }
    static int OnHeadersComplete(http_parser* parser) {
        auto& self = Self(parser);
        // No further name follows the last header, so it is stored here.
        if (self.inValue || !self.field.empty()) self.FinishField();
        if (self.request.headers.size() > RequestParser::MAX_HEADER_FIELDS)
            return self.Fail(431, "too many header fields");
        if (parser->http_major != 1 || parser->http_minor > 1) return self.Fail(400, "unsupported HTTP version");
        self.request.method = http_method_str(static_cast<http_method>(parser->method));
        if (!self.SplitUrl()) return self.Fail(400, "malformed query");
        // Set before the pause, because Feed returns pending when it sees the library paused.
        self.pending = RequestParser::Event::HeadersDone;
        http_parser_pause(parser, 1);
        return 0;
    }
    static int OnBody(http_parser* parser, const char* at, std::size_t length) {
        auto& self = Self(parser);
        // Checked on the running size, which also bounds chunked bodies: with a limit of 10 and 8
        // bytes held, 3 more give 413. The limit is 0 until SetBodyLimit, so without that call the
        // first body byte is refused.
        if (self.request.body.size() + length > self.bodyLimit) return self.Fail(413, "request body too large");
        self.request.body.append(at, length);
        return 0;
    }
    static int OnMessageComplete(http_parser* parser) {
        auto& self = Self(parser);
        self.pending = RequestParser::Event::MessageDone;
        http_parser_pause(parser, 1);
        return 0;
    }
};

RequestParser::RequestParser() : state(std::make_unique<State>()) {
    auto& s = state->settings;
    http_parser_settings_init(&s);
    s.on_message_begin = &RequestParserCallbacks::OnMessageBegin;
    s.on_url = &RequestParserCallbacks::OnUrl;
    s.on_header_field = &RequestParserCallbacks::OnHeaderField;
    s.on_header_value = &RequestParserCallbacks::OnHeaderValue;
    s.on_headers_complete = &RequestParserCallbacks::OnHeadersComplete;
    s.on_body = &RequestParserCallbacks::OnBody;
    s.on_message_complete = &RequestParserCallbacks::OnMessageComplete;
    http_parser_init(&state->parser, HTTP_REQUEST);
    // The library holds this address, so the object must stay where it was built.
    state->parser.data = this;
}

// Defined here because unique_ptr needs the complete State to delete it.
RequestParser::~RequestParser() = default;

int RequestParser::Fail(int status, std::string text) {
    errorStatus = status;
    errorText = std::move(text);
    return -1;  // any callback: stop with an error (1 from on_headers_complete would only skip the body)
}

void RequestParser::FinishField() {
    for (auto& c : field) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lets the list reach 101 entries, one over the limit, so that OnHeadersComplete can see the
    // excess; later ones are dropped. A repeated name takes no new entry.
    if (request.headers.size() <= MAX_HEADER_FIELDS) request.SetHeader(std::move(field), std::move(value));
    field.clear();
    value.clear();
    inValue = false;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Percent-decoding of one query name or value; false on a broken escape.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be inside the text: "%4" fails, while "%2F" gives 2 * 16 + 15 = 47, a
        // slash. A plus sign stays a plus.
        if (i + 2 >= text.size()) return false;
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

}  // namespace

// Splits before decoding, so an escaped "&" or "=" stays inside its name or value. The path keeps
// its escapes. "/a?x=1&&y" gives path "/a", x as "1" and y as an empty string.
bool RequestParser::SplitUrl() {
    std::string_view text = url;
    if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    auto mark = text.find('?');
    request.path = std::string(text.substr(0, mark));
    if (mark == std::string_view::npos) return true;
    std::string_view query = text.substr(mark + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        std::string name, value;
        if (!Unescape(pair.substr(0, eq), name)) return false;
        if (eq != std::string_view::npos && !Unescape(pair.substr(eq + 1), value)) return false;
        request.query.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

RequestParser::Event RequestParser::Feed(const char* data, std::size_t size, std::size_t& used) {
    used = 0;
    // Next does not clear the error, so a failed parser reads nothing more.
    if (errorStatus) return Event::Error;
    if (paused) {
        http_parser_pause(&state->parser, 0);
        paused = false;
    }
    pending = Event::NeedMore;
    // At a pause this can be less than size; the caller must feed the rest again, starting at data
    // + used.
    used = http_parser_execute(&state->parser, &state->settings, data, size);
    auto error = HTTP_PARSER_ERRNO(&state->parser);
    if (error == HPE_PAUSED) {
        paused = true;
        return pending;
    }
    if (error != HPE_OK) {
        // A status set by a callback, such as 413 or 431, is kept; 400 is for errors the library
        // found itself.
        if (!errorStatus) Fail(400, std::string("malformed HTTP request: ") + http_errno_description(error));
        return Event::Error;
    }
    return pending;
}

// Leaves paused alone, since the next Feed must still resume the library. The peer is cleared with
// the request and has to be set again.
void RequestParser::Next() {
    request = HttpRequest{};
    url.clear();
    field.clear();
    value.clear();
    inValue = false;
    headerBytes = 0;
    bodyLimit = 0;
    started = false;
}

// Ask at HeadersDone: the library counts content_length down as it reads the body. No declared
// length means 0, not an unknown size.
std::optional<std::size_t> RequestParser::ContentLength() const {
    if (Chunked()) return std::nullopt;
    if (state->parser.flags & F_CONTENTLENGTH) return static_cast<std::size_t>(state->parser.content_length);
    return 0;
}

bool RequestParser::Chunked() const { return (state->parser.flags & F_CHUNKED) != 0; }

bool RequestParser::KeepAlive() const { return http_should_keep_alive(&state->parser) != 0; }

}  // namespace GameServer
