/*
 * Wraps one hiredis connection and copies its C replies into plain RedisValue trees. A URL is
 * first parsed into a RedisAddress; the constructor then connects, sets the command timeout, logs
 * in and selects the database, in that order, before Command or Pipeline can be used. Transport
 * failures end in Fail, which marks the connection unhealthy for good and throws StorageError. An
 * error reply from Redis leaves the connection healthy and comes back as a value, so callers have
 * to look at its kind.
 */
#include "server/rank/RedisConnection.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <stdexcept>

#include "server/storage/Storage.h"

namespace GameServer {

namespace {

// The whole text must be a number: from_chars stops at the first other character, so "63x" is
// caught by comparing `end`. The message names only the part that was bad, not its text.
int ParseInt(std::string_view text, const char* what) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw std::invalid_argument(std::string("redis URL has a bad ") + what);
    }
    return value;
}

// Copies a reply, which must not be null, and calls itself for the elements of an array. Texts are
// taken by length, so zero bytes inside them survive. Reply types without a case of their own
// become Nil.
RedisValue Convert(const redisReply* reply) {
    RedisValue value;
    switch (reply->type) {
        case REDIS_REPLY_INTEGER:
            value.kind = RedisValue::Kind::Integer;
            value.integer = reply->integer;
            break;
        case REDIS_REPLY_STRING:
            value.kind = RedisValue::Kind::Text;
            value.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_STATUS:
            value.kind = RedisValue::Kind::Status;
            value.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ERROR:
            value.kind = RedisValue::Kind::Error;
            value.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ARRAY:
            value.kind = RedisValue::Kind::Array;
            value.items.reserve(reply->elements);
            for (std::size_t i = 0; i < reply->elements; ++i) value.items.push_back(Convert(reply->element[i]));
            break;
        default: value.kind = RedisValue::Kind::Nil; break;
    }
    return value;
}

}  // namespace

RedisAddress RedisAddress::Parse(const std::string& url) {
    constexpr std::string_view SCHEME = "redis://";
    if (!url.starts_with(SCHEME)) throw std::invalid_argument("redis URL must start with redis://");
    std::string_view rest = std::string_view(url).substr(SCHEME.size());
    RedisAddress address;
    // The last '@' ends the credentials and the first ':' inside them ends the user, so a password
    // may itself contain '@', ':' or '/'. Without a colon the whole part is the password.
    // Credentials must come off first, or the searches below would find their slashes and colons.
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        std::string_view credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (auto colon = credentials.find(':'); colon != std::string_view::npos) {
            address.user = std::string(credentials.substr(0, colon));
            address.password = std::string(credentials.substr(colon + 1));
        } else {
            address.password = std::string(credentials);
        }
    }
    // "h:7000/2" gives database 2 here and leaves "h:7000" for the host and port; a bare trailing
    // slash keeps database 0.
    if (auto slash = rest.find('/'); slash != std::string_view::npos) {
        std::string_view db = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        if (!db.empty()) address.database = ParseInt(db, "database number");
    }
    // An IPv6 host has colons of its own, so the brackets must be handled before the search for a
    // port colon. Without a port after the bracket the default stays.
    if (rest.starts_with('[')) {  // [::1]:6379
        auto close = rest.find(']');
        if (close == std::string_view::npos) throw std::invalid_argument("redis URL has a bad host");
        address.host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (rest.starts_with(':')) address.port = ParseInt(rest.substr(1), "port");
    } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        address.host = std::string(rest.substr(0, colon));
        address.port = ParseInt(rest.substr(colon + 1), "port");
    } else if (!rest.empty()) {
        address.host = std::string(rest);
    }
    if (address.host.empty()) throw std::invalid_argument("redis URL names no host");
    if (address.port <= 0 || address.port > 65535) throw std::invalid_argument("redis URL has a bad port");
    return address;
}

RedisConnection::RedisConnection(const RedisAddress& address) {
    // timeval wants seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval connectTimeout{address.timeoutMs / 1000, (address.timeoutMs % 1000) * 1000};
    context = redisConnectWithTimeout(address.host.c_str(), address.port, connectTimeout);
    if (context == nullptr) throw StorageError("redis: out of memory");
    if (context->err != 0) {
        // Built before redisFree, because errstr lives inside the context.
        std::string message =
            "redis: cannot connect to " + address.host + ":" + std::to_string(address.port) + ": " + context->errstr;
        redisFree(context);
        context = nullptr;
        throw StorageError(message);
    }
    // A stalled Redis costs a command at most this long; the connection is then dropped.
    timeval commandTimeout{address.timeoutMs / 1000, (address.timeoutMs % 1000) * 1000};
    redisSetTimeout(context, commandTimeout);
    // Login comes before SELECT, since a server that requires a password refuses other commands
    // until then. Without a user name the one-argument form of AUTH is sent.
    if (!address.password.empty()) {
        RedisValue reply = address.user.empty() ? Command({"AUTH", address.password})
                                                : Command({"AUTH", address.user, address.password});
        // The reply text is Redis's own ("WRONGPASS ..."), never the password.
        if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: authentication refused: " + reply.text);
    }
    if (address.database != 0) {
        RedisValue reply = Command({"SELECT", std::to_string(address.database)});
        if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: " + reply.text);
    }
}

RedisConnection::~RedisConnection() {
    if (context != nullptr) redisFree(context);
}

// Clearing `healthy` makes later calls throw on entry and keeps the connection out of the pool.
// After a transport error the stream may be cut in the middle of a reply, so nothing read from it
// later could be matched to its command.
void RedisConnection::Fail(const char* what) {
    healthy = false;
    std::string message = std::string("redis: ") + what;
    if (context != nullptr && context->err != 0) message += std::string(": ") + context->errstr;
    throw StorageError(message);
}

// Takes ownership of the reply and frees it once Convert has copied it. Null is how hiredis
// reports a transport error; Fail does not return, so Convert gets a real reply.
RedisValue RedisConnection::TakeReply(redisReply* reply) {
    if (reply == nullptr) Fail("connection lost");
    RedisValue value = Convert(reply);
    freeReplyObject(reply);
    return value;
}

// The arguments are only viewed, so they must outlive the call. Lengths go along with the
// pointers, so views need no terminating zero and may hold binary data.
RedisValue RedisConnection::Command(const std::vector<std::string_view>& args) {
    if (!healthy) Fail("connection unusable");
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    argv.reserve(args.size());
    lengths.reserve(args.size());
    for (std::string_view arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    void* reply = redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data());
    return TakeReply(static_cast<redisReply*>(reply));
}

std::vector<RedisValue> RedisConnection::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    if (!healthy) Fail("connection unusable");
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& command : commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        // hiredis formats the command into its own output buffer here, which is why argv and
        // lengths can be reused for the next one. Sending starts with the first redisGetReply.
        if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK) {
            Fail("cannot queue a command");
        }
    }
    std::vector<RedisValue> replies;
    replies.reserve(commands.size());
    // Exactly one reply is read per command, in the order sent; one left unread would be taken as
    // the answer to the next command. An error reply does not stop the batch.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(context, &reply) != REDIS_OK) Fail("connection lost");
        replies.push_back(TakeReply(static_cast<redisReply*>(reply)));
    }
    return replies;
}

}  // namespace GameServer
