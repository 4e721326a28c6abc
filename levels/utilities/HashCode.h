#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

/// A 32-bit hash code built by combining: HashCode::Of(a).And(b).And(c).
/// An item's own hash code is its GetHashCode() when it has one, the value
/// itself for integers of up to 32 bits, the two halves XORed for 64-bit
/// integers, otherwise std::hash folded to 32 bits. Null pointers, null
/// smart pointers, empty optionals and nullptr hash to 0; other pointers hash
/// what they point to (a char pointer as its text).
class HashCode {
public:
    constexpr explicit HashCode(std::int32_t hashValue) : value(hashValue) {}

    constexpr operator std::int32_t() const { return value; }  // NOLINT: used as a plain int
    constexpr bool operator==(const HashCode&) const = default;

    template <class T>
    static HashCode Of(const T& item) {
        return HashCode(HashOf(item));
    }

    template <class T>
    HashCode And(const T& item) const {
        return HashCode(CombineHashCodes(value, HashOf(item)));
    }

    /// (h1 x 33) XOR h2, wrapping in 32 bits.
    static constexpr std::int32_t CombineHashCodes(std::int32_t h1, std::int32_t h2) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(h1) * 33u) ^ h2;
    }

private:
    std::int32_t value;

    static constexpr std::int32_t Fold(std::uint64_t bits) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> 32));
    }

    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};
    template <class T>
    struct IsSmartPointer : std::false_type {};
    template <class T>
    struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};
    template <class T, class D>
    struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};

    template <class T>
    static std::int32_t HashOf(const T& item) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, std::nullptr_t>) {
            return 0;
        } else if constexpr (std::is_same_v<U, char*> || std::is_same_v<U, const char*>) {
            return item ? HashOf(std::string_view(item)) : 0;
        } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
            return HashOf(std::string_view(item));
        } else if constexpr (std::is_pointer_v<U> || IsSmartPointer<U>::value) {
            return item ? HashOf(*item) : 0;
        } else if constexpr (IsOptional<U>::value) {
            if (!item.has_value()) return 0;
            return HashOf(item.value());
        } else if constexpr (requires {
                                 { item.GetHashCode() } -> std::convertible_to<std::int32_t>;
                             }) {
            return static_cast<std::int32_t>(item.GetHashCode());
        } else if constexpr (std::is_enum_v<U>) {
            return HashOf(static_cast<std::underlying_type_t<U>>(item));
        } else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) {
            return static_cast<std::int32_t>(item);
        } else if constexpr (std::is_integral_v<U>) {
            return Fold(static_cast<std::uint64_t>(item));
        } else {
            static_assert(
                requires { std::hash<U>{}(item); }, "HashCode: the item has no hash code");
            return Fold(static_cast<std::uint64_t>(std::hash<U>{}(item)));
        }
    }
};
