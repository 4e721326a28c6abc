/*
 * Keeps each ranked list in Redis as a sorted set whose entries all have score 0, so Redis orders
 * them by their bytes; EncodeMember writes members so that this byte order is the rank order. A
 * hash beside it maps each player id to the player's current entry, and a marker key says that the
 * list is loaded. Lua scripts change set and hash together, so the two stay in step for readers.
 * Public calls borrow a pooled connection through WithConnection, run a command or script on it
 * and decode the reply. Load fills temporary keys first and swaps them in at the end.
 */
#include "server/rank/RedisRankIndex.h"

#include <openssl/sha.h>

#include <array>
#include <charconv>
#include <random>

#include "server/storage/StorageTypes.h"

namespace GameServer {

namespace {

constexpr std::uint64_t SIGN_BIT = 0x8000000000000000ULL;
// 16 hex digits hold 64 bits, so a member is always 48 characters. The fixed width is what lets a
// text comparison agree with a numeric one.
constexpr std::size_t FIELD_DIGITS = 16;
constexpr std::size_t MEMBER_LENGTH = 3 * FIELD_DIGITS;
/// Members per ZADD/HSET while loading: large enough for few round trips,
/// small enough that no single command stalls Redis for long.
constexpr std::size_t LOAD_CHUNK = 2000;
/// How long a list found loaded is taken as loaded without asking again.
constexpr std::chrono::seconds LOADED_MEMORY{1};

// Signed to unsigned with the order kept (the sign bit flipped).
std::uint64_t Biased(std::int64_t value) { return static_cast<std::uint64_t>(value) ^ SIGN_BIT; }
std::int64_t Unbiased(std::uint64_t value) { return static_cast<std::int64_t>(value ^ SIGN_BIT); }

// Highest digit first, leading zeros kept. In byte order '0' to '9' come before 'a' to 'f', so the
// texts sort as the unsigned numbers do; upper and lower case must not be mixed.
void AppendHex(std::string& out, std::uint64_t value) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(DIGITS[(value >> shift) & 0xF]);
}

// None for an empty text, or when a character that is no hex digit stops the parse early.
std::optional<std::uint64_t> ReadHex(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// EVALSHA finds a cached script by the SHA-1 of its source in lower-case hex, so this must hash
// exactly the text that EVAL sends.
std::string Sha1Hex(const std::string& text) {
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    std::string hex;
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (unsigned char byte : digest) {
        hex.push_back(DIGITS[byte >> 4]);
        hex.push_back(DIGITS[byte & 0xF]);
    }
    return hex;
}

// KEYS: set, map. ARGV: player id, new member.
constexpr const char* UPSERT_LUA = R"(
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then redis.call('ZREM', KEYS[1], old) end
redis.call('ZADD', KEYS[1], 0, ARGV[2])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
return 1
)";

// KEYS: set, map. ARGV: player id.
constexpr const char* REMOVE_LUA = R"(
local old = redis.call('HGET', KEYS[2], ARGV[1])
if old then
  redis.call('ZREM', KEYS[1], old)
  redis.call('HDEL', KEYS[2], ARGV[1])
end
return 1
)";

// KEYS: set, map. ARGV: player id. -1 when the player is not in the list.
constexpr const char* RANK_LUA = R"(
local m = redis.call('HGET', KEYS[2], ARGV[1])
if not m then return -1 end
local r = redis.call('ZRANK', KEYS[1], m)
if not r then return -1 end
return r
)";

// KEYS: set, map. ARGV: player id (-1: none), places above, count.
// The window's start and its members, as RANK_LUA then ZRANGE would give.
constexpr const char* WINDOW_LUA = R"(
local start = 0
local m = redis.call('HGET', KEYS[2], ARGV[1])
if m then
  local r = redis.call('ZRANK', KEYS[1], m)
  if r then start = math.max(0, r - tonumber(ARGV[2])) end
end
return {start, redis.call('ZRANGE', KEYS[1], start, start + tonumber(ARGV[3]) - 1)}
)";

// KEYS: set, map, loaded marker, new set, new map.
constexpr const char* SWAP_LUA = R"(
redis.call('DEL', KEYS[1], KEYS[2])
if redis.call('EXISTS', KEYS[4]) == 1 then
  redis.call('RENAME', KEYS[4], KEYS[1])
  redis.call('PERSIST', KEYS[1])
end
if redis.call('EXISTS', KEYS[5]) == 1 then
  redis.call('RENAME', KEYS[5], KEYS[2])
  redis.call('PERSIST', KEYS[2])
end
redis.call('SET', KEYS[3], '1')
return 1
)";

}  // namespace

// The field order is the ranking order: score, then reachedAt, then player id. Score 5 is biased
// to 8000000000000005 and inverted to 7ffffffffffffffa; score 6 gives 7ffffffffffffff9, which
// sorts before it. The player id makes entries of different players distinct even when the rest is
// equal. Changing this layout makes entries already stored in Redis unreadable or wrongly ordered.
std::string RedisRankIndex::EncodeMember(const RankMember& member) {
    std::string text;
    text.reserve(MEMBER_LENGTH);
    AppendHex(text, ~Biased(member.score));  // higher scores sort first
    AppendHex(text, Biased(member.reachedAt));
    AppendHex(text, Biased(member.playerId));
    return text;
}

// Reverses EncodeMember; none when the length is not 48 or a field is not hex.
std::optional<RankMember> RedisRankIndex::DecodeMember(std::string_view text) {
    if (text.size() != MEMBER_LENGTH) return std::nullopt;
    auto score = ReadHex(text.substr(0, FIELD_DIGITS));
    auto reachedAt = ReadHex(text.substr(FIELD_DIGITS, FIELD_DIGITS));
    auto playerId = ReadHex(text.substr(2 * FIELD_DIGITS, FIELD_DIGITS));
    if (!score || !reachedAt || !playerId) return std::nullopt;
    RankMember member;
    member.score = Unbiased(~*score);
    member.reachedAt = Unbiased(*reachedAt);
    member.playerId = Unbiased(*playerId);
    return member;
}

RedisRankIndex::RedisRankIndex(const std::string& url, std::string keyPrefix, int timeoutMs)
    : address(RedisAddress::Parse(url)), prefix(std::move(keyPrefix)) {
    // Must precede the first Acquire, as every new connection takes its timeouts from `address`.
    address.timeoutMs = timeoutMs;
    for (auto [script, source] :
         {std::pair{&upsertScript, UPSERT_LUA}, std::pair{&removeScript, REMOVE_LUA}, std::pair{&rankScript, RANK_LUA},
          std::pair{&swapScript, SWAP_LUA}, std::pair{&windowScript, WINDOW_LUA}}) {
        script->source = source;
        script->sha1 = Sha1Hex(script->source);
    }
    // Connect once now, so a wrong address fails the start, not the first request.
    Release(Acquire());
}

RedisRankIndex::~RedisRankIndex() = default;

// Reuses the connection returned last, or opens a new one. Connecting happens after the lock is
// released, so a slow Redis does not hold up threads that only want the pool.
std::unique_ptr<RedisConnection> RedisRankIndex::Acquire() {
    {
        std::lock_guard lock(poolMutex);
        if (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            return connection;
        }
    }
    return std::make_unique<RedisConnection>(address);
}

// An unhealthy connection is not pooled; it is closed when the parameter goes out of scope.
void RedisRankIndex::Release(std::unique_ptr<RedisConnection> connection) {
    if (!connection->Healthy()) return;
    std::lock_guard lock(poolMutex);
    idle.push_back(std::move(connection));
}

// Runs `work` on a borrowed connection and returns its result. The work may run twice, and the
// first run may have reached Redis before the connection broke, so it must be harmless to repeat.
// If it throws on a healthy connection, as for an error reply, the exception goes straight to the
// caller, because a retry would get the same refusal.
template <typename Work>
auto RedisRankIndex::WithConnection(Work&& work) {
    for (int attempt = 0;; ++attempt) {
        // Outside the try, so a failure to connect is reported at once and not retried.
        auto connection = Acquire();
        try {
            auto result = work(*connection);
            Release(std::move(connection));
            return result;
        } catch (const StorageError&) {
            // A pooled connection may have gone stale (Redis restarted): drop
            // the pool and try once more on a new one.
            if (connection->Healthy() || attempt > 0) throw;
            std::lock_guard lock(poolMutex);
            idle.clear();
        }
    }
}

// Sends only the script's hash at first. `keys` and `args` arrive in the script as KEYS and ARGV,
// and the key count tells Redis where one ends and the other begins. Error replies become
// StorageError, so callers see only results.
RedisValue RedisRankIndex::RunScript(RedisConnection& connection, const Script& script,
                                     const std::vector<std::string>& keys, const std::vector<std::string>& args) {
    // `command` holds views, so the count needs a variable that lives through both calls.
    std::string keyCount = std::to_string(keys.size());
    std::vector<std::string_view> command{"EVALSHA", script.sha1, keyCount};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    RedisValue reply = connection.Command(command);
    // NOSCRIPT means that nothing ran, for instance after Redis restarted with an empty script
    // cache, so running it now cannot apply a change twice. EVAL takes the same arguments and also
    // caches the source, so the next EVALSHA finds it.
    if (reply.kind == RedisValue::Kind::Error && reply.text.starts_with("NOSCRIPT")) {
        command[0] = "EVAL";
        command[1] = script.source;
        reply = connection.Command(command);
    }
    if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: " + reply.text);
    return reply;
}

// Only a yes is remembered, and only for LOADED_MEMORY; a no is asked again each time, so a load
// finished by another server is seen at the next call. The lock is not held during the round trip.
bool RedisRankIndex::IsLoaded(const std::string& list) {
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(loadedMutex);
        auto found = loadedUntil.find(list);
        if (found != loadedUntil.end() && found->second > now) return true;
    }
    bool loaded = WithConnection([&](RedisConnection& connection) {
        RedisValue reply = connection.Command({"EXISTS", LoadedKey(list)});
        if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: " + reply.text);
        return reply.integer == 1;
    });
    std::lock_guard lock(loadedMutex);
    if (loaded) {
        // Counted from before the question was sent, so a slow answer does not lengthen the
        // memory.
        loadedUntil[list] = now + LOADED_MEMORY;
    } else {
        loadedUntil.erase(list);
    }
    return loaded;
}

// Builds the list under temporary names and lets the swap script replace the old one in a single
// atomic step, so readers find the old list or the new one, not a half-filled one.
void RedisRankIndex::Load(const std::string& list, const std::vector<RankMember>& members) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // The random suffix keeps servers that load the same list at once out of each other's
    // temporary keys.
    std::string suffix = ":load:" + std::to_string(random());
    std::string newSet = SetKey(list) + suffix;
    std::string newMap = MapKey(list) + suffix;
    WithConnection([&](RedisConnection& connection) {
        std::vector<std::vector<std::string>> commands;
        // The suffix is chosen outside the work, so a retry writes to the same keys; this clears
        // what the first attempt left there.
        commands.push_back({"DEL", newSet, newMap});
        // 4500 members go out as chunks of 2000, 2000 and 500. An empty list sends none, so the
        // temporary keys never exist; the swap script checks for that before RENAME, which fails
        // on a missing key, and still sets the marker.
        for (std::size_t begin = 0; begin < members.size(); begin += LOAD_CHUNK) {
            std::size_t end = std::min(members.size(), begin + LOAD_CHUNK);
            std::vector<std::string> zadd{"ZADD", newSet};
            std::vector<std::string> hset{"HSET", newMap};
            zadd.reserve(2 + 2 * (end - begin));
            hset.reserve(2 + 2 * (end - begin));
            for (std::size_t i = begin; i < end; ++i) {
                std::string member = EncodeMember(members[i]);
                zadd.emplace_back("0");
                zadd.push_back(member);
                hset.push_back(std::to_string(members[i].playerId));
                hset.push_back(std::move(member));
            }
            commands.push_back(std::move(zadd));
            commands.push_back(std::move(hset));
        }
        // Temporary keys expire if this server dies before the swap.
        commands.push_back({"EXPIRE", newSet, "3600"});
        commands.push_back({"EXPIRE", newMap, "3600"});
        // Pipeline returns error replies as values, so each is checked before the swap; otherwise
        // a list with a missing chunk could go live.
        for (const RedisValue& reply : connection.Pipeline(commands)) {
            if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: " + reply.text);
        }
        // The swap also drops the time to live that RENAME carries over.
        RunScript(connection, swapScript, {SetKey(list), MapKey(list), LoadedKey(list), newSet, newMap}, {});
        // WithConnection stores the result of the work, so it has to return something.
        return 0;
    });
}

// A new score makes a different entry, so the script first looks up the player's old entry in the
// hash and removes it; without that the player would stand in the list twice. Repeating the call
// leaves the same state, as a retry needs.
void RedisRankIndex::Upsert(const std::string& list, const RankMember& member) {
    WithConnection([&](RedisConnection& connection) {
        return RunScript(connection, upsertScript, {SetKey(list), MapKey(list)},
                         {std::to_string(member.playerId), EncodeMember(member)});
    });
}

// The set can only be searched by the full entry, so the script gets it from the hash. A player
// who is not in the list changes nothing.
void RedisRankIndex::Remove(const std::string& list, std::int64_t playerId) {
    WithConnection([&](RedisConnection& connection) {
        return RunScript(connection, removeScript, {SetKey(list), MapKey(list)}, {std::to_string(playerId)});
    });
}

// ZRANK counts from 0 in entry order, so its answer is the position itself. The script's -1 for an
// absent player becomes none.
std::optional<std::int64_t> RedisRankIndex::Rank(const std::string& list, std::int64_t playerId) {
    RedisValue reply = WithConnection([&](RedisConnection& connection) {
        return RunScript(connection, rankScript, {SetKey(list), MapKey(list)}, {std::to_string(playerId)});
    });
    if (reply.kind != RedisValue::Kind::Integer || reply.integer < 0) return std::nullopt;
    return reply.integer;
}

std::vector<RankMember> RedisRankIndex::Range(const std::string& list, std::int64_t start, std::int64_t count) {
    if (count <= 0) return {};
    // Places before the list are cut off: start -3 with count 5 becomes start 0 with count 2.
    // ZRANGE would read a negative index as counted from the end.
    if (start < 0) {
        count += start;
        start = 0;
        if (count <= 0) return {};
    }
    RedisValue reply = WithConnection([&](RedisConnection& connection) {
        // ZRANGE includes its last index: start 10 and count 5 ask for 10 to 14. A start past the
        // end gives an empty result.
        return connection.Command({"ZRANGE", SetKey(list), std::to_string(start), std::to_string(start + count - 1)});
    });
    if (reply.kind == RedisValue::Kind::Error) throw StorageError("redis: " + reply.text);
    std::vector<RankMember> members;
    members.reserve(reply.items.size());
    for (const RedisValue& item : reply.items) {
        auto member = DecodeMember(item.text);
        // Skipping the entry would shift the position of those after it, so the call fails
        // instead.
        if (!member) throw StorageError("redis: unreadable rank member in " + SetKey(list));
        members.push_back(*member);
    }
    return members;
}

// One script finds the position and reads the members, so both come from the same state of the
// list. With the player at position 7, `above` 3 and `count` 5, it returns start 4 and positions 4
// to 8; at position 2 the start stops at 0.
RankWindow RedisRankIndex::Window(const std::string& list, std::int64_t playerId, std::int64_t above,
                                  std::int64_t count) {
    // A count of 0 from start 0 would make the script ask for 0 to -1, which is the whole list to
    // ZRANGE. The base method goes through Range, which answers such counts with nothing.
    if (count <= 0 || above < 0) return RankIndex::Window(list, playerId, above, count);
    RedisValue reply = WithConnection([&](RedisConnection& connection) {
        return RunScript(connection, windowScript, {SetKey(list), MapKey(list)},
                         {std::to_string(playerId < 0 ? -1 : playerId), std::to_string(above), std::to_string(count)});
    });
    // The script's table arrives as an array of two: the start, then the entries. The shape is
    // checked before the items are indexed.
    if (reply.kind != RedisValue::Kind::Array || reply.items.size() != 2 ||
        reply.items[0].kind != RedisValue::Kind::Integer || reply.items[1].kind != RedisValue::Kind::Array)
        throw StorageError("redis: unexpected window reply for " + SetKey(list));
    RankWindow window;
    window.start = reply.items[0].integer;
    window.members.reserve(reply.items[1].items.size());
    for (const RedisValue& item : reply.items[1].items) {
        auto member = DecodeMember(item.text);
        if (!member) throw StorageError("redis: unreadable rank member in " + SetKey(list));
        window.members.push_back(*member);
    }
    return window;
}

// ZCARD answers 0 for a key that does not exist, so an empty list needs no case of its own.
std::int64_t RedisRankIndex::Size(const std::string& list) {
    RedisValue reply = WithConnection([&](RedisConnection& connection) {
        return connection.Command({"ZCARD", SetKey(list)});
    });
    if (reply.kind != RedisValue::Kind::Integer) throw StorageError("redis: " + reply.text);
    return reply.integer;
}

// Takes the same path as other calls, including the retry on a stale connection, so a Redis that
// has just restarted can still answer true. A failed connect gives false, not an exception.
bool RedisRankIndex::Ping() {
    try {
        RedisValue reply = WithConnection([&](RedisConnection& connection) { return connection.Command({"PING"}); });
        return reply.kind == RedisValue::Kind::Status && reply.text == "PONG";
    } catch (const StorageError&) {
        return false;
    }
}

}  // namespace GameServer
