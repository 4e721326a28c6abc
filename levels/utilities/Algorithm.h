#pragma once
#include <algorithm>
#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

#include "engine/data/EnumNames.h"
#include "levels/utilities/LazyView.h"
#include "levels/utilities/QueryParameters.h"
#include "levels/utilities/RangeTraits.h"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace CorvaneUtils {

/// Small stateless helpers: text tests and parses, arithmetic, the link
/// parameter parser, and generic operations over ranges and containers.
/// Sequences come back as std::vector unless an operation says it is lazy.
class Algorithm {
    // Traits used by the operations' constraints below.
    template <class C, class G>
    static constexpr bool Growable = !std::is_const_v<C> && requires(C & c, G& g) {
        c.push_back(std::invoke(g, 0));
        std::size(c);
    };

    template <class K>
    static constexpr bool Hashable = requires(const K& k) {
        { std::hash<K>{}(k) } -> std::convertible_to<std::size_t>;
    };

    template <class F, class Tuple>
    struct IsSpreadable : std::false_type {};
    template <class F, template <class...> class TupleLike, class... Ts>
    struct IsSpreadable<F, TupleLike<Ts...>&> : std::is_invocable<F, Ts&...> {};
    template <class F, template <class...> class TupleLike, class... Ts>
    struct IsSpreadable<F, const TupleLike<Ts...>&> : std::is_invocable<F, const Ts&...> {};

    // An lvalue argument comes back as the same object, a temporary by value.
    template <class T>
    static T Returned(std::remove_reference_t<T>& argument) {
        if constexpr (std::is_lvalue_reference_v<T>) return argument;
        else return std::move(argument);
    }

public:
    Algorithm() = delete;

    /// One shared generator, seeded once from the system's entropy. Main thread only.
    inline static std::mt19937 Randomizer{std::random_device{}()};

    // ---- Text ----
    // Characters are Unicode code points of UTF-8 text; white space is the
    // Unicode White_Space set. A null pointer counts as a null string.

    static bool HasContent(std::string_view source);
    static bool HasContent(const char* source);
    static bool IsEmpty(std::string_view source);
    static bool IsEmpty(const char* source);

    /// Whole number in decimal digits, optional sign, white space around.
    /// Independent of the device's culture. Throws std::invalid_argument for
    /// malformed text and std::out_of_range beyond 32 bits.
    static int ToInt(std::string_view str);
    /// Decimal number with '.' as the decimal point and an optional exponent,
    /// "inf" and "nan"; white space around. Independent of the device's
    /// culture. Throws std::invalid_argument for malformed text and
    /// std::out_of_range beyond the float range.
    static float ToFloat(std::string_view str);

    /// Every character of `source` occurs in `allowedChars` (true for "").
    static bool OnlyCharactersIn(std::string_view source, std::string_view allowedChars);

    // ---- Arithmetic ----

    /// |source - target|, exact for every pair of 32-bit values.
    static std::int64_t Difference(int source, int target);
    /// Exact product of two 32-bit values.
    static std::int64_t Multiply(int a, int b);
    static float Multiply(int a, float b);
    static float Multiply(float a, float b);
    static float Plus(float a, float b);
    /// Exact sum of two 32-bit values.
    static std::int64_t Plus(int a, int b);
    static float Sqrt(float source);
    /// Computed in double precision, then narrowed.
    static float Pow(float source, float power);
    /// Nearest whole value; halves go to the even one (2.5 gives 2).
    static float Round(float source);
    /// Greatest integer not above `source`; saturates at the int range,
    /// NaN gives 0.
    static int FloorToInt(float source);

    // ---- Links ----

    /// Parameters "name=value" found by the pattern [?&](\w[\w.]*)=([^?&]+)
    /// in the link's path and query (scheme, host and fragment are left out),
    /// in order. Values are kept as written, not unescaped. Throws
    /// std::invalid_argument when a name repeats.
    static QueryParameters ParseQueryString(std::string_view uri);

    // ---- Generic operations ----

    /// By `<` only: below min gives min, above max gives max.
    template <class T>
    static T ClampTo(const T& source, const std::type_identity_t<T>& minValue,
                     const std::type_identity_t<T>& maxValue) {
        if (source < minValue) return minValue;
        if (maxValue < source) return maxValue;
        return source;
    }

    template <class T, class F>
    static decltype(auto) ConvertBy(T&& source, F&& converter) {
        return std::invoke(std::forward<F>(converter), std::forward<T>(source));
    }

    /// A function's result for the argument; a pair or tuple is spread over
    /// the function's parameters unless the function takes it whole. An
    /// action (returning void) runs, and the argument itself comes back: the
    /// same object for an lvalue, a moved copy for a temporary.
    template <class T, class F>
    static decltype(auto) PassTo(T&& argument, F&& function) {
        if constexpr (std::is_invocable_v<F&, T&>) {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, T&>>) {
                std::invoke(function, argument);
                return Returned<T>(argument);
            } else {
                return std::invoke(function, argument);
            }
        } else {
            static_assert(IsSpreadable<F&, std::remove_reference_t<T>&>::value,
                          "PassTo: the function takes neither the argument nor its elements");
            if constexpr (std::is_void_v<decltype(std::apply(function, argument))>) {
                std::apply(function, argument);
                return Returned<T>(argument);
            } else {
                return std::apply(function, argument);
            }
        }
    }

    template <class T1, class T2>
    static auto MakeTuple(T1&& item1, T2&& item2) {
        return std::make_tuple(std::forward<T1>(item1), std::forward<T2>(item2));
    }
    template <class T1, class T2, class T3>
    static auto MakeTuple(T1&& item1, T2&& item2, T3&& item3) {
        return std::make_tuple(std::forward<T1>(item1), std::forward<T2>(item2), std::forward<T3>(item3));
    }
    /// (item1, item2): the first parameter becomes the last element.
    template <class T2, class T1>
    static auto MakeTupleAppend(T2&& item2, T1&& item1) {
        return std::make_tuple(std::forward<T1>(item1), std::forward<T2>(item2));
    }
    /// (item1, item2, item3).
    template <class T3, class T1, class T2>
    static auto MakeTupleAppend(T3&& item3, T1&& item1, T2&& item2) {
        return std::make_tuple(std::forward<T1>(item1), std::forward<T2>(item2), std::forward<T3>(item3));
    }

    /// Lazy view of the elements not equal to `element`. A container passed
    /// as an lvalue must outlive the view; a temporary is kept by the view.
    template <Ranges::InputRange R, class E>
    static auto Exclude(R&& source, E element) {
        auto keep = [element = std::move(element)](const auto& item) { return !(item == element); };
        return Ranges::LazyView<R, decltype(keep), Ranges::LazyKind::Filter>(std::forward<R>(source), std::move(keep));
    }

    /// Appends generator(i) for i from the current count to size - 1 to the
    /// collection itself and returns it.
    template <class C, class G>
    requires Growable<C, G>
    static C& FillToSize(C& collection, int size, G generator) {
        for (auto i = static_cast<long long>(std::size(collection)); i < size; ++i) {
            collection.push_back(std::invoke(generator, static_cast<int>(i)));
        }
        return collection;
    }
    /// A new sequence: the elements, then generator(i) for i from their count
    /// to size - 1.
    template <Ranges::InputRange R, class G>
    requires(
        !(std::is_lvalue_reference_v<R> &&
          Growable<std::remove_reference_t<R>, G>)) static std::vector<Ranges::ValueOf<R>> FillToSize(R&& sequence,
                                                                                                      int size,
                                                                                                      G generator) {
        std::vector<Ranges::ValueOf<R>> out;
        for (auto&& item : sequence) out.push_back(item);
        for (auto i = static_cast<long long>(out.size()); i < size; ++i) {
            out.push_back(std::invoke(generator, static_cast<int>(i)));
        }
        return out;
    }

    /// Indices, ascending, of the elements that satisfy `predicate`.
    template <Ranges::InputRange R, class P>
    static std::vector<int> IndicesWhere(R&& source, P predicate) {
        std::vector<int> out;
        int index = 0;
        for (auto&& item : source) {
            if (std::invoke(predicate, item)) out.push_back(index);
            ++index;
        }
        return out;
    }

    /// The element at i modulo the count; a negative i counts back from the
    /// end (-1 is the last). Throws std::out_of_range for an empty range.
    template <Ranges::ForwardRange R>
    requires std::is_lvalue_reference_v<R>
    static Ranges::ReferenceOf<R> LoopingElementAt(R&& source, long long i) {
        const auto count = static_cast<long long>(Ranges::Distance(source));
        if (count == 0) throw std::out_of_range("LoopingElementAt: the sequence is empty");
        const long long index = (i % count + count) % count;
        return *std::next(std::begin(source), static_cast<std::ptrdiff_t>(index));
    }

    /// selector(i) for i from 0 to count - 1.
    template <Ranges::ForwardRange R, class S>
    static auto SelectByIndex(R&& source, S selector) {
        using Out = std::remove_cvref_t<std::invoke_result_t<S&, int>>;
        const auto count = static_cast<int>(Ranges::Distance(source));
        std::vector<Out> out;
        out.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) out.push_back(std::invoke(selector, i));
        return out;
    }

    /// The elements in the order of a key drawn from Randomizer for each
    /// (elements with equal keys keep their order).
    template <Ranges::InputRange R>
    static std::vector<Ranges::ValueOf<R>> Shuffle(R&& source) {
        using T = Ranges::ValueOf<R>;
        std::vector<std::pair<std::mt19937::result_type, T>> keyed;
        for (auto&& item : source) keyed.emplace_back(Randomizer(), item);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T> out;
        out.reserve(keyed.size());
        for (auto& entry : keyed) out.push_back(std::move(entry.second));
        return out;
    }

    /// Stores `value` under `key`; when the key was there and an action is
    /// given (not null), the action first sees the old value.
    template <class Map, class K, class V>
    static Map& Replace(Map& dictionary, K&& key, V&& value) {
        dictionary.insert_or_assign(std::forward<K>(key), std::forward<V>(value));
        return dictionary;
    }
    template <class Map, class K, class V, class A>
    static Map& Replace(Map& dictionary, K&& key, V&& value, A&& actionForExistingValue) {
        if constexpr (std::is_invocable_v<A&, typename Map::mapped_type&>) {
            bool given = true;
            if constexpr (std::is_constructible_v<bool, A&>) given = static_cast<bool>(actionForExistingValue);
            if (given) {
                if (auto it = dictionary.find(key); it != dictionary.end()) {
                    std::invoke(actionForExistingValue, it->second);
                }
            }
        }
        // Looked up again: the action may have changed the dictionary.
        dictionary.insert_or_assign(std::forward<K>(key), std::forward<V>(value));
        return dictionary;
    }

    /// A dictionary of key-value pairs (pairs or 2-tuples). The map type is
    /// std::unordered_map for hashable keys, else std::map, or the given
    /// `Map`. Throws std::invalid_argument when a key repeats.
    template <class Map = void, Ranges::InputRange R>
    static auto ToDictionary(R&& pairs) {
        using Pair = Ranges::ValueOf<R>;
        using K = std::remove_cvref_t<std::tuple_element_t<0, Pair>>;
        using V = std::remove_cvref_t<std::tuple_element_t<1, Pair>>;
        using Out = std::conditional_t<!std::is_void_v<Map>, Map,
                                       std::conditional_t<Hashable<K>, std::unordered_map<K, V>, std::map<K, V>>>;
        Out out;
        for (auto&& pair : pairs) {
            if (!out.emplace(std::get<0>(pair), std::get<1>(pair)).second) {
                throw std::invalid_argument("ToDictionary: a key appears twice");
            }
        }
        return out;
    }

    /// Lazy view of (key, valueSelector(value)) pairs in the dictionary's order.
    template <Ranges::InputRange M, class S>
    static auto ValueSelect(M&& dictionary, S valueSelector) {
        auto select = [selector = std::move(valueSelector)](const auto& kv) {
            return std::pair{kv.first, std::invoke(selector, kv.second)};
        };
        return Ranges::LazyView<M, decltype(select), Ranges::LazyKind::Transform>(std::forward<M>(dictionary),
                                                                                  std::move(select));
    }

    /// Every value of an enumeration that names its values for data
    /// (Engine::EnumNames), in order.
    template <Engine::NamedEnum T>
    static std::vector<T> ValuesOf() {
        constexpr std::size_t count = std::size(Engine::EnumNames<T>::values);
        std::vector<T> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<T>(i));
        return out;
    }

    /// Runs `action` on the object only when it is a TC (null never is).
    /// Returns whether it ran.
    template <class TC, class S, class A>
    requires std::is_polymorphic_v<S>
    static bool ProceedIfMatchType(S* source, A&& action) {
        using Target = std::conditional_t<std::is_const_v<S>, const TC, TC>;
        if (auto* match = dynamic_cast<Target*>(source)) {
            std::invoke(action, *match);
            return true;
        }
        return false;
    }
    template <class TC, class S, class A>
    requires std::is_polymorphic_v<S>
    static bool ProceedIfMatchType(S& source, A&& action) {
        return ProceedIfMatchType<TC>(&source, std::forward<A>(action));
    }
    template <class TC, class A>
    static bool ProceedIfMatchType(std::any& source, A&& action) {
        if (auto* match = std::any_cast<TC>(&source)) {
            std::invoke(action, *match);
            return true;
        }
        return false;
    }
    template <class TC, class A>
    static bool ProceedIfMatchType(const std::any& source, A&& action) {
        if (const auto* match = std::any_cast<TC>(&source)) {
            std::invoke(action, *match);
            return true;
        }
        return false;
    }

private:
    static const std::unique_ptr<const icu::RegexPattern> _regex;
};

}  // namespace CorvaneUtils
