#pragma once
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "levels/utilities/RangeTraits.h"

namespace CorvaneUtils::Ranges {

enum class LazyKind { Filter, Transform };

/// A lazy pass over a sequence: the elements that satisfy a predicate
/// (Filter), or a function of each element (Transform). Nothing is read
/// before iteration. An lvalue sequence is referred to and must outlive the
/// view; a temporary is moved into the view.
template <class R, class F, LazyKind KIND>
class LazyView {
    using Stored = std::conditional_t<std::is_lvalue_reference_v<R>, R, std::remove_cvref_t<R>>;
    using Source = std::remove_reference_t<Stored>;
    using BaseIterator = IteratorOf<const Source>;

public:
    LazyView(R&& source, F function) : source(std::forward<R>(source)), function(std::move(function)) {}

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<KIND == LazyKind::Filter, ReferenceOf<const Source>,
                                             std::invoke_result_t<F&, ReferenceOf<const Source>>>;
        using value_type = std::remove_cvref_t<reference>;

        Iterator() = default;
        Iterator(const LazyView* view, BaseIterator at) : view(view), at(std::move(at)) { Skip(); }

        reference operator*() const {
            if constexpr (KIND == LazyKind::Filter) return *at;
            else return std::invoke(view->function, *at);
        }
        Iterator& operator++() {
            ++at;
            Skip();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const Iterator& other) const { return at == other.at; }

    private:
        void Skip() {
            if constexpr (KIND == LazyKind::Filter) {
                const auto last = std::end(view->Base());
                while (at != last && !std::invoke(view->function, *at)) ++at;
            }
        }
        const LazyView* view = nullptr;
        BaseIterator at{};
    };

    Iterator begin() const { return Iterator(this, std::begin(Base())); }
    Iterator end() const { return Iterator(this, std::end(Base())); }

private:
    const Source& Base() const { return source; }
    Stored source;
    mutable F function;
};

}  // namespace CorvaneUtils::Ranges
