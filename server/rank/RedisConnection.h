#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace GameServer {

/// Where a Redis server is: "redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]".
struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string user;
    std::string password;
    int database = 0;
    int timeoutMs = 2000;  ///< connecting, and each command's answer (--redis-timeout)

    /// Throws std::invalid_argument for a URL it cannot read (the message never
    /// repeats the password).
    static RedisAddress Parse(const std::string& url);
};

/// A reply taken apart into plain values, so no hiredis type leaves this class.
struct RedisValue {
    enum class Kind { Nil, Integer, Text, Status, Error, Array };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text;  ///< Text, Status and Error
    std::vector<RedisValue> items;
};

/// One synchronous hiredis connection; not thread-safe (the index pools them).
/// Failures of the connection throw StorageError; a Redis error reply is
/// returned as a value of kind Error.
class RedisConnection {
public:
    explicit RedisConnection(const RedisAddress& address);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    RedisValue Command(const std::vector<std::string_view>& args);
    /// Sends all commands, then reads all replies (one round trip for a batch).
    std::vector<RedisValue> Pipeline(const std::vector<std::vector<std::string>>& commands);
    /// False once a transport error happened: the connection must not be reused.
    bool Healthy() const { return healthy; }

private:
    redisContext* context = nullptr;
    bool healthy = true;

    RedisValue TakeReply(redisReply* reply);
    [[noreturn]] void Fail(const char* what);
};

}  // namespace GameServer
