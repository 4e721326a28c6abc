/*
 * Checks the generic helpers of Algorithm and Algorithm2 on containers, lazy views and a sequence
 * that stores nothing. The sample types steer the templates: Counting is a range but no container,
 * Rank has an order but no hash, and Base with its subclasses gives a run-time type to match.
 * Collect reads a lazy result into a vector, which lets a test choose the moment of reading.
 * Randomizer is shared static state, so the shuffle test seeds it just before use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <list>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "levels/utilities/Algorithm.h"
#include "levels/utilities/Algorithm2.h"

using CorvaneUtils::Algorithm;
using CorvaneUtils::Algorithm2;

namespace {

enum class Shape { Circle, Square, Star };

// first, first + 1, ... last - 1, made on the fly: a sequence that is not a container.
class Counting {
public:
    // Holds only what an input range needs: reading, stepping and comparing. It has no size or
    // index access, so a helper that relied on those would not compile with it.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = int;
        Iterator() = default;
        explicit Iterator(int at) : at(at) {}
        int operator*() const { return at; }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        // Returning nothing is allowed for an input iterator, so callers can't count on a copy of
        // the old position.
        void operator++(int) { ++at; }
        bool operator==(const Iterator& other) const { return at == other.at; }

    private:
        int at = 0;
    };
    // first must not be greater than last, because iteration stops only when the two positions are
    // equal.
    Counting(int first, int last) : first(first), last(last) {}
    Iterator begin() const { return Iterator(first); }
    Iterator end() const { return Iterator(last); }

private:
    int first;
    int last;
};

// Takes a forwarding reference, so a named view and a temporary both work, including views that
// can only be iterated when not const.
template <CorvaneUtils::Ranges::InputRange R>
auto Collect(R&& range) {
    std::vector<CorvaneUtils::Ranges::ValueOf<R>> out;
    for (auto&& item : range) out.push_back(item);
    return out;
}

struct Base {
    // The virtual destructor makes the type polymorphic, which a checked cast from Base to Derived
    // needs.
    virtual ~Base() = default;
};
struct Derived : Base {
    int id = 7;
};
struct Other : Base {};

// Ordered but not hashable.
struct Rank {
    int level;
    // The defaulted comparison also supplies ==. With no std::hash for Rank, ToDictionary has to
    // fall back on an ordered map.
    auto operator<=>(const Rank&) const = default;
};

}  // namespace

// Stands before the tests because a specialisation must be declared before its first use. It names
// the enumerators in their declared order, so a new Shape needs an entry here too.
template <>
struct Engine::EnumNames<Shape> {
    static constexpr std::string_view values[] = {"Circle", "Square", "Star"};
};

// Both bounds are inclusive: 0 and 10 come back unchanged, while -1 and 11 move to the nearest
// bound.
TEST(AlgorithmGeneric, ClampToUsesComparisonOnly) {
    struct Case {
        int value;
        int clamped;
    };
    for (const Case& c : {Case{5, 5}, Case{-1, 0}, Case{11, 10}, Case{0, 0}, Case{10, 10}}) {
        EXPECT_EQ(Algorithm::ClampTo(c.value, 0, 10), c.clamped) << c.value;
    }
    // The bounds may have another type than the value; here "m" sorts after "k" and is replaced by
    // it.
    EXPECT_EQ(Algorithm::ClampTo(std::string("m"), "a", "k"), "k");
    EXPECT_DOUBLE_EQ(Algorithm::ClampTo(2.5, 0, 1), 1.0);
}

// A pair or tuple is spread over the parameters when the function takes its elements one by one:
// {1, 2, 3} gives 100 + 20 + 3 = 123.
TEST(AlgorithmGeneric, FunctionsGetTheArgumentOrItsElements) {
    EXPECT_EQ(Algorithm::ConvertBy(3, [](int x) { return x * 2; }), 6);
    EXPECT_EQ(Algorithm::PassTo(3, [](int x) { return std::to_string(x); }), "3");
    EXPECT_EQ(Algorithm::PassTo(std::pair{2, 3}, [](int a, int b) { return a * b; }), 6);
    EXPECT_EQ(Algorithm::PassTo(std::tuple{1, 2, 3}, [](int a, int b, int c) { return a * 100 + b * 10 + c; }), 123);
    // A function that takes the pair whole gets it whole.
    EXPECT_EQ(Algorithm::PassTo(std::pair{2, 3}, [](const std::pair<int, int>& p) { return p.second; }), 3);
}

// When the function returns nothing, PassTo returns its argument: the very same object for a named
// variable, as the address checks show, and the value for a temporary.
TEST(AlgorithmGeneric, ActionsRunAndHandTheArgumentBack) {
    std::vector<int> list;
    auto& same = Algorithm::PassTo(list, [](std::vector<int>& v) { v.push_back(1); });
    EXPECT_EQ(&same, &list);
    EXPECT_EQ(list, std::vector<int>{1});

    std::string seen;
    const std::string back = Algorithm::PassTo(std::string("kept"), [&seen](const std::string& s) { seen = s; });
    EXPECT_EQ(seen, "kept");
    EXPECT_EQ(back, "kept");

    int sum = 0;
    const auto pair = Algorithm::PassTo(std::pair{4, 5}, [&sum](int a, int b) { sum = a + b; });
    EXPECT_EQ(sum, 9);
    EXPECT_EQ(pair, (std::pair{4, 5}));
    auto triple = std::tuple{1, 2, 3};
    auto& sameTriple = Algorithm::PassTo(triple, [&sum](int a, int b, int c) { sum = a + b + c; });
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(&sameTriple, &triple);
}

TEST(AlgorithmGeneric, TuplesInParameterOrderOrFirstLast) {
    EXPECT_EQ(Algorithm::MakeTuple(1, std::string("b")), std::make_tuple(1, std::string("b")));
    EXPECT_EQ(Algorithm::MakeTuple(1, 2.5, 'c'), std::make_tuple(1, 2.5, 'c'));
    // The first argument goes to the end: (2, 1) becomes {1, 2}.
    EXPECT_EQ(Algorithm::MakeTupleAppend(2, 1), std::make_tuple(1, 2));
    EXPECT_EQ(Algorithm::MakeTupleAppend('c', 1, 2.5), std::make_tuple(1, 2.5, 'c'));
}

TEST(AlgorithmGeneric, ExcludeIsLazy) {
    std::vector<int> source{1, 2, 1, 3};
    // The push that follows may move the vector's storage, so the view has to fetch its iterators
    // when it is read, not when it is made.
    auto view = Algorithm::Exclude(source, 1);
    source.push_back(4);  // seen: nothing was read yet
    EXPECT_EQ(Collect(view), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Collect(Algorithm::Exclude(std::vector<std::string>{"a", "b", "a"}, std::string("a"))),
              std::vector<std::string>{"b"});
    EXPECT_TRUE(Collect(Algorithm::Exclude(std::vector<int>{}, 0)).empty());
}

// The function receives the index of each new element: with one element present and size 4 it is
// called for 1, 2 and 3, and the 7 stays.
TEST(AlgorithmGeneric, FillToSizeGrowsACollectionInPlace) {
    std::vector<int> list{7};
    auto& same = Algorithm::FillToSize(list, 4, [](int i) { return i * 10; });
    EXPECT_EQ(&same, &list);
    EXPECT_EQ(list, (std::vector<int>{7, 10, 20, 30}));
    // A size at or below the present count, even zero or negative, changes nothing; a shortened
    // list or an added -1 would show it.
    for (int size : {4, 2, 0, -1}) {
        Algorithm::FillToSize(list, size, [](int) { return -1; });
        EXPECT_EQ(list, (std::vector<int>{7, 10, 20, 30})) << size;
    }
}

// A source that can't grow, whether const or not a container, is left alone and the result is a
// new vector.
TEST(AlgorithmGeneric, FillToSizeOfASequenceMakesANewOne) {
    const std::vector<int> fixed{7};
    EXPECT_EQ(Algorithm::FillToSize(fixed, 3, [](int i) { return i * 10; }), (std::vector<int>{7, 10, 20}));
    EXPECT_EQ(fixed, std::vector<int>{7});
    // Counting supplies 0 and 1, then indices 2 and 3 are filled with 20 and 30.
    EXPECT_EQ(Algorithm::FillToSize(Counting(0, 2), 4, [](int i) { return i * 10; }), (std::vector<int>{0, 1, 20, 30}));
    // A smaller size does not cut the sequence: all three elements are kept.
    EXPECT_EQ(Algorithm::FillToSize(Counting(0, 3), 1, [](int) { return -1; }), (std::vector<int>{0, 1, 2}));
}

TEST(AlgorithmGeneric, IndicesWhereAscending) {
    EXPECT_EQ(Algorithm::IndicesWhere(std::vector<int>{5, 2, 8, 1, 9}, [](int x) { return x > 4; }),
              (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(Algorithm::IndicesWhere(std::vector<int>{1, 2}, [](int x) { return x > 4; }).empty());
    // A list has no index access, so positions must be counted while iterating.
    const std::list<std::string> words{"", "a", "", "b"};
    EXPECT_EQ(Algorithm::IndicesWhere(words, [](const std::string& s) { return s.empty(); }), (std::vector<int>{0, 2}));
}

TEST(AlgorithmGeneric, LoopingElementAtWrapsBothWays) {
    std::vector<char> letters{'a', 'b', 'c'};
    struct Case {
        long long index;
        char element;
    };
    // The index wraps by a remainder that is never negative: with 3 letters, 7 becomes 1 and -4
    // becomes 2, where a plain % would give -1.
    const Case cases[] = {{0, 'a'}, {2, 'c'}, {3, 'a'}, {7, 'b'}, {-1, 'c'}, {-3, 'a'}, {-4, 'c'}};
    for (const Case& c : cases) EXPECT_EQ(Algorithm::LoopingElementAt(letters, c.index), c.element) << c.index;

    Algorithm::LoopingElementAt(letters, 4) = 'z';  // the element itself
    EXPECT_EQ(letters[1], 'z');
    const std::list<int> numbers{1, 2};
    EXPECT_EQ(Algorithm::LoopingElementAt(numbers, 5), 2);
}

// With no elements there is no length to wrap by, so every index is refused with an exception.
TEST(AlgorithmGeneric, LoopingElementAtOnNothingFails) {
    const std::vector<int> empty;
    EXPECT_THROW(Algorithm::LoopingElementAt(empty, 0), std::out_of_range);
    EXPECT_THROW(Algorithm::LoopingElementAt(empty, -1), std::out_of_range);
}

// The function is given the position and not the element, so the strings play no part in 0, 1, 4.
TEST(AlgorithmGeneric, SelectByIndexCallsOncePerIndex) {
    const std::vector<std::string> names{"x", "y", "z"};
    EXPECT_EQ(Algorithm::SelectByIndex(names, [](int i) { return i * i; }), (std::vector<int>{0, 1, 4}));
    EXPECT_TRUE(Algorithm::SelectByIndex(std::vector<int>{}, [](int i) { return i; }).empty());
}

TEST(AlgorithmGeneric, ShuffleOrdersByOneKeyPerElement) {
    std::vector<int> source(20);
    std::iota(source.begin(), source.end(), 0);

    constexpr unsigned SEED = 2024;
    // The same seed as the local generator below, so both produce the same run of keys.
    Algorithm::Randomizer.seed(SEED);
    const std::vector<int> shuffled = Algorithm::Shuffle(source);

    // The same keys, drawn in element order, sorted stably.
    std::mt19937 keys(SEED);
    std::vector<std::pair<std::mt19937::result_type, int>> keyed;
    for (int x : source) keyed.emplace_back(keys(), x);
    // Compares keys alone; equal keys keep their source order, which a comparison of whole pairs
    // would not promise for other data.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> expected;
    for (const auto& k : keyed) expected.push_back(k.second);
    EXPECT_EQ(shuffled, expected);
    // Holds for this fixed seed; a shuffle is free to return the original order, so another seed
    // needs checking again.
    EXPECT_NE(shuffled, source);
    // Each generator has made 20 draws by now, so equal next values show that Shuffle took exactly
    // one per element.
    EXPECT_EQ(Algorithm::Randomizer(), keys()) << "one key per element, no more";

    std::vector<int> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, source);
    EXPECT_TRUE(Algorithm::Shuffle(std::vector<int>{}).empty());
}

TEST(AlgorithmGeneric, ReplaceShowsTheOldValueToTheAction) {
    std::map<std::string, int> scores{{"a", 1}};
    std::vector<int> seen;
    const auto record = [&seen](int old) { seen.push_back(old); };

    auto& same = Algorithm::Replace(scores, "a", 2, record);
    EXPECT_EQ(&same, &scores);
    Algorithm::Replace(scores, "b", 3, record);                                   // new key: no action
    // An empty std::function and a null pointer both count as no action, although "b" already has
    // an old value; calling the empty function would throw.
    Algorithm::Replace(scores, std::string("b"), 4, std::function<void(int)>());  // no action given
    Algorithm::Replace(scores, "b", 5, nullptr);
    Algorithm::Replace(scores, "c", 6);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(scores, (std::map<std::string, int>{{"a", 2}, {"b", 5}, {"c", 6}}));

    // An action that removes the entry still ends with the new value stored.
    std::unordered_map<int, int> cache{{1, 10}};
    // The action empties the map in the middle of the replacement, so an iterator or reference
    // held across the call would be dangling. The new value has to be stored by key afterwards.
    Algorithm::Replace(cache, 1, 11, [&cache](int) { cache.clear(); });
    EXPECT_EQ(cache, (std::unordered_map<int, int>{{1, 11}}));
}

TEST(AlgorithmGeneric, ToDictionaryRejectsARepeatedKey) {
    const std::vector<std::pair<std::string, int>> pairs{{"a", 1}, {"b", 2}};
    const auto dictionary = Algorithm::ToDictionary(pairs);
    // The default result is an unordered map when the key can be hashed; const is stripped because
    // the variable itself is const.
    static_assert(std::is_same_v<std::remove_const_t<decltype(dictionary)>, std::unordered_map<std::string, int>>);
    EXPECT_EQ(dictionary, (std::unordered_map<std::string, int>{{"a", 1}, {"b", 2}}));

    const auto ordered = Algorithm::ToDictionary<std::map<std::string, int>>(pairs);
    EXPECT_EQ(ordered.begin()->first, "a");
    // Rank can't be hashed, so the result is an ordered map and Rank{1} comes first although it
    // was given second.
    const auto ranks = Algorithm::ToDictionary(std::vector<std::tuple<Rank, char>>{{Rank{2}, 'b'}, {Rank{1}, 'a'}});
    static_assert(std::is_same_v<std::remove_const_t<decltype(ranks)>, std::map<Rank, char>>);
    EXPECT_EQ(ranks.begin()->second, 'a');

    // Key 1 comes twice with different values; it is rejected, so neither value silently wins.
    const std::vector<std::pair<int, int>> repeated{{1, 1}, {2, 2}, {1, 3}};
    EXPECT_THROW(Algorithm::ToDictionary(repeated), std::invalid_argument);
}

TEST(AlgorithmGeneric, ValueSelectKeepsKeysLazily) {
    const std::map<std::string, int> counts{{"a", 1}, {"b", 2}};
    int calls = 0;
    // The counter shows when the function runs: not while the view is made, then once per entry
    // when Collect reads it.
    auto view = Algorithm::ValueSelect(counts, [&calls](int v) {
        ++calls;
        return v * 10;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Collect(view), (std::vector<std::pair<std::string, int>>{{"a", 10}, {"b", 20}}));
    EXPECT_EQ(calls, 2);
}

TEST(AlgorithmGeneric, ValuesOfListsAnEnumeration) {
    EXPECT_EQ(Algorithm::ValuesOf<Shape>(), (std::vector<Shape>{Shape::Circle, Shape::Square, Shape::Star}));
}

// Covers matching through a base pointer, a const reference and std::any; a mismatch returns false
// and leaves the action uncalled.
TEST(AlgorithmGeneric, ProceedIfMatchTypeRunsOnlyOnAMatch) {
    Derived derived;
    Other other;
    int ran = 0;
    const auto action = [&ran](Derived& d) { ran += d.id; };
    Base* pointer = &derived;
    EXPECT_TRUE(Algorithm::ProceedIfMatchType<Derived>(pointer, action));
    EXPECT_EQ(ran, 7);
    pointer = &other;
    EXPECT_FALSE(Algorithm::ProceedIfMatchType<Derived>(pointer, action));
    // A null pointer is treated as no match, so the action never gets a reference to nothing.
    pointer = nullptr;
    EXPECT_FALSE(Algorithm::ProceedIfMatchType<Derived>(pointer, action));
    const Base& constRef = derived;
    EXPECT_TRUE(Algorithm::ProceedIfMatchType<Derived>(constRef, [&ran](const Derived&) { ++ran; }));
    EXPECT_EQ(ran, 8);

    std::any boxed = 5;
    EXPECT_TRUE(Algorithm::ProceedIfMatchType<int>(boxed, [&ran](int& v) { ran = v; }));
    EXPECT_EQ(ran, 5);
    // std::any matches on the exact stored type, so an int is not offered as a long; an empty one
    // matches no type.
    EXPECT_FALSE(Algorithm::ProceedIfMatchType<long>(boxed, [&ran](long) { ran = -1; }));
    EXPECT_FALSE(Algorithm::ProceedIfMatchType<int>(std::any(), [&ran](int) { ran = -1; }));
    EXPECT_EQ(ran, 5);
}

TEST(Algorithm2, NullIfOnAConditionOrPredicate) {
    EXPECT_EQ(Algorithm2::NullIf(5, true), std::nullopt);
    EXPECT_EQ(Algorithm2::NullIf(5, false), std::optional<int>(5));
    const auto blank = [](const std::string& s) { return s.empty(); };
    EXPECT_EQ(Algorithm2::NullIf(std::string(), blank), std::nullopt);
    EXPECT_EQ(Algorithm2::NullIf(std::string("x"), blank), std::optional<std::string>("x"));
    // A non-empty std::function is itself true when tested as a condition, so the value kept for 1
    // shows that it is called as a predicate instead.
    const std::function<bool(int)> negative = [](int v) { return v < 0; };
    EXPECT_EQ(Algorithm2::NullIf(-1, negative), std::nullopt);
    EXPECT_EQ(Algorithm2::NullIf(1, negative), std::optional<int>(1));
}
