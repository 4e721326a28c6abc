#pragma once
#include <string_view>

namespace Engine {

/// Specialise for an enumeration whose values run 0, 1, 2, ... so data can
/// name them:  template <> struct EnumNames<GameMode> {
///                 static constexpr std::string_view values[] = {"Draw", "Delete"}; };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::values;
};

template <NamedEnum E>
constexpr std::string_view EnumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    constexpr std::size_t count = std::size(EnumNames<E>::values);
    return index < count ? EnumNames<E>::values[index] : std::string_view{};
}

}  // namespace Engine
