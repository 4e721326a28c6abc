#pragma once
#include <concepts>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

// What the generic operations ask of a sequence, in terms both of the game's
// compilers take: the web build's C++ library has no std::ranges.
namespace CorvaneUtils::Ranges {

template <class R>
using IteratorOf = decltype(std::begin(std::declval<R&>()));
template <class R>
using SentinelOf = decltype(std::end(std::declval<R&>()));

template <class R>
concept Range = requires(R& r) {
    std::begin(r);
    std::end(r);
};
template <class R>
concept InputRange = Range<R> && std::input_iterator<IteratorOf<R>>;
template <class R>
concept ForwardRange = InputRange<R> && std::forward_iterator<IteratorOf<R>>;
template <class R>
concept RandomAccessRange = ForwardRange<R> && std::random_access_iterator<IteratorOf<R>>;
template <class R>
concept SizedRange = Range<R> && requires(R& r) {
    std::size(r);
};

template <class R>
using ValueOf = std::iter_value_t<IteratorOf<R>>;
template <class R>
using ReferenceOf = std::iter_reference_t<IteratorOf<R>>;

/// Number of elements; counts them when the range cannot tell.
template <Range R>
auto Distance(R& r) {
    if constexpr (SizedRange<R>) return static_cast<std::ptrdiff_t>(std::size(r));
    else return static_cast<std::ptrdiff_t>(std::distance(std::begin(r), std::end(r)));
}

}  // namespace CorvaneUtils::Ranges
