#pragma once
#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace CorvaneUtils {

/// Turns a value into "nothing" on a condition.
class Algorithm2 {
public:
    Algorithm2() = delete;

    /// Nothing when `condition` holds, else `source`.
    template <class T>
    static std::optional<std::remove_cvref_t<T>> NullIf(T&& source, bool condition) {
        if (condition) return std::nullopt;
        return std::forward<T>(source);
    }

    /// Nothing when predicate(source) holds, else `source`.
    template <class T, class P>
    requires std::predicate < P&, const std::remove_cvref_t<T>
    & > static std::optional<std::remove_cvref_t<T>> NullIf(T&& source, P&& predicate) {
        if (std::invoke(predicate, std::as_const(source))) return std::nullopt;
        return std::forward<T>(source);
    }
};

}  // namespace CorvaneUtils
