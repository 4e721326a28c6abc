#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CorvaneUtils {

/// Read-only map of a link's parameters, name to value, in the order they
/// appear. Names are unique. Made by Algorithm::ParseQueryString.
class QueryParameters {
public:
    using Entry = std::pair<std::string, std::string>;

    QueryParameters() = default;

    /// The value of `name`, or null.
    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    /// The value of `name`; throws std::out_of_range when there is none.
    const std::string& At(std::string_view name) const;

    std::size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }

    bool operator==(const QueryParameters&) const = default;

private:
    friend class Algorithm;
    explicit QueryParameters(std::vector<Entry> ordered) : entries(std::move(ordered)) {}

    std::vector<Entry> entries;
};

}  // namespace CorvaneUtils
