#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

/// Bounds for JSON that comes from outside the program (content, settings-side
/// files, replies). The parser itself accepts any nesting, but our own walks
/// over a value recurse, so the depth is checked once, right after reading and
/// before any recursive code sees the value.
class JsonLimits {
public:
    /// Arrays and objects nested deeper than this are refused. Content nests
    /// about 15 deep; 128 leaves room and keeps every recursive walk shallow.
    static constexpr int MAX_DEPTH = 128;

    /// Deepest nesting of arrays and objects in a JSON text (strings, escapes
    /// and // or /* */ comments are skipped). Stops counting at `limit` + 1,
    /// so a huge text is scanned only until it proves too deep. No recursion.
    static int Depth(std::string_view text, int limit = MAX_DEPTH);
    /// The same for a parsed value, walked with an explicit stack.
    template <class Json>
    static int TreeDepth(const Json& value, int limit = MAX_DEPTH);

    /// Parses `text` after the depth check. On failure returns nullopt and
    /// sets `error` to a message that starts with `what` (a file or request).
    static std::optional<nlohmann::json> Parse(std::string_view text, const std::string& what, std::string& error,
                                               bool allowComments = false);
    /// The same for the member-order-keeping tree.
    static std::optional<nlohmann::ordered_json> ParseOrdered(std::string_view text, const std::string& what,
                                                              std::string& error);
    /// "<what>: nested deeper than 128 levels of arrays and objects"
    static std::string TooDeep(const std::string& what);
};

template <class Json>
int JsonLimits::TreeDepth(const Json& value, int limit) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        const int inside = depth + 1;
        if (inside > deepest) deepest = inside;
        if (deepest > limit) return deepest;
        for (const auto& child : *node) pending.emplace_back(&child, inside);
    }
    return deepest;
}

}  // namespace Engine
