#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "server/http/HttpTypes.h"

namespace GameServer {

/// Reads HTTP/1.1 requests from raw bytes, one at a time, without any I/O:
/// the transport feeds what arrives, the fuzz target feeds anything. It stops
/// after each request's headers (so the body limit and budget are decided
/// before any body byte is kept) and after each whole request (so pipelined
/// requests are answered in order).
class RequestParser {
public:
    static constexpr std::size_t MAX_HEADER_BYTES = 32 * 1024;
    static constexpr std::size_t MAX_HEADER_FIELDS = 100;

    enum class Event {
        NeedMore,     ///< every byte given was read
        HeadersDone,  ///< Request() has method, path, query and headers; call SetBodyLimit, then Feed on
        MessageDone,  ///< Request() is whole; call Next() before feeding the next request
        Error,        ///< malformed (ErrorText()) or over a limit (ErrorStatus())
    };

    RequestParser();
    ~RequestParser();
    RequestParser(const RequestParser&) = delete;
    RequestParser& operator=(const RequestParser&) = delete;

    /// Reads from `data` until an event; `used` is how many bytes were read.
    Event Feed(const char* data, std::size_t size, std::size_t& used);
    /// Bodies longer than this are an error (413).
    void SetBodyLimit(std::size_t bytes) { bodyLimit = bytes; }
    /// Prepares for the next request on the connection.
    void Next();

    HttpRequest& Request() { return request; }
    /// The declared body length; none for a chunked body.
    std::optional<std::size_t> ContentLength() const;
    bool Chunked() const;
    bool KeepAlive() const;
    /// True once any byte of the current request arrived.
    bool Started() const { return started; }
    int ErrorStatus() const { return errorStatus; }
    const std::string& ErrorText() const { return errorText; }

private:
    struct State;
    std::unique_ptr<State> state;
    HttpRequest request;
    std::string url;
    std::string field;
    std::string value;
    bool inValue = false;
    std::size_t headerBytes = 0;
    std::size_t bodyLimit = 0;
    bool started = false;
    bool paused = false;
    Event pending = Event::NeedMore;
    int errorStatus = 0;
    std::string errorText;

    void FinishField();
    bool SplitUrl();
    int Fail(int status, std::string text);

    friend struct RequestParserCallbacks;
};

}  // namespace GameServer
