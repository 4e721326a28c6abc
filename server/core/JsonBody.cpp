/*
 * Two separate passes over JSON text: one counts values without building them, the other builds
 * the value under a nesting limit. The counter stops the parser by returning false from a handler,
 * the builder by throwing TooDeep out of its callback. Parser exceptions are caught here, so a
 * caller sees bad input as partial counts or as an error text.
 */
#include "server/core/JsonBody.h"

namespace GameServer {
namespace {

struct TooDeep {};

}  // namespace

/// Counts the items of one member's array; stops the parse past the limit.
class ItemCounter : public nlohmann::json_sax<nlohmann::json> {
public:
    ItemCounter(std::string_view key, std::size_t maxItems, std::size_t maxValues)
        : wanted(key), maxItems(maxItems), maxValues(maxValues) {}
    JsonShape shape;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override {
        // Only keys of the top-level object matter; the same name deeper down leaves inKey alone.
        if (depth == 1) inKey = name == wanted;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // A view, so the key's text must outlive the parse.
    std::string_view wanted;
    std::size_t maxItems;
    std::size_t maxValues;
    int depth = 0;
    bool inKey = false;
    bool counting = false;

    bool Value() {
        // Counts before comparing, so a stopped parse leaves the count one past its limit, which
        // is how the caller recognises it.
        if (++shape.values > maxValues) return false;
        if (counting && depth == 2) return ++shape.items <= maxItems;
        return true;
    }
    bool Open(bool array) {
        // A container is itself a value, counted at the depth outside it: with key "a",
        // {"a":[1,[2,3]]} gives 2 items and 6 values.
        if (!Value()) return false;
        if (depth == 1 && inKey && array) counting = true;
        ++depth;
        return depth <= MAX_JSON_DEPTH;
    }
    bool Close() {
        --depth;
        // Back at depth 1 the wanted array has ended.
        if (depth == 1) counting = false;
        return true;
    }
};

JsonShape CountJsonShape(std::string_view text, std::string_view key, std::size_t maxItems, std::size_t maxValues) {
    ItemCounter counter(key, maxItems, maxValues);
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &counter);
    } catch (const nlohmann::json::exception&) {
    }
    return counter.shape;
}

JsonParseResult ParseJsonBody(std::string_view text, int maxDepth) {
    JsonParseResult result;
    // The parser takes a NUL byte for the end of the input: what follows
    // would go unseen.
    if (text.find('\0') != std::string_view::npos) {
        result.error = "malformed JSON";
        return result;
    }
    // The callback sees each container's start with the depth outside it; a
    // throw stops the parser at once, before anything deeper is built.
    auto guard = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The outermost container arrives with depth 0, so a limit of 64 admits 64 levels and
        // refuses the 65th.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        // The last two arguments make errors throw and comments count as errors.
        result.value = nlohmann::json::parse(text.begin(), text.end(), guard, true, false);
    } catch (const TooDeep&) {
        result.value.reset();
        result.error = "JSON nested deeper than " + std::to_string(maxDepth);
    } catch (const nlohmann::json::exception&) {
        result.value.reset();
        result.error = "malformed JSON";
    }
    return result;
}

}  // namespace GameServer
