#pragma once
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace CorvaneUtils {

/// A list of integers that can be stored as data: {"Values": [1, 2, 3]}.
struct SerializableInts {
    std::vector<std::int32_t> Values;

    bool operator==(const SerializableInts&) const = default;
};

void to_json(nlohmann::json& json, const SerializableInts& ints);
/// A missing "Values" reads as empty; values of the wrong kind throw
/// nlohmann::json::exception like any other record.
void from_json(const nlohmann::json& json, SerializableInts& ints);

}  // namespace CorvaneUtils
