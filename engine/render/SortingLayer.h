#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/FieldCodec.h"

namespace Engine {

/// A sorting layer: renderers draw layer by layer (lower value first), then
/// by sorting order. Data names a layer by its value or by its name; names
/// map to their place in the project's list (SetNames, back to front).
class SortingLayer {
public:
    int value = 0;

    constexpr SortingLayer() = default;
    constexpr SortingLayer(int v) : value(v) {}       // NOLINT: a layer is its value
    constexpr operator int() const { return value; }  // NOLINT

    /// The project's layers, back to front; "Default" is 0 unless listed elsewhere.
    static void SetNames(std::vector<std::string> backToFront);
    /// The value of a named layer. An unknown name is appended to the list
    /// (with a developer log line), so data stays drawable.
    static int ValueOf(std::string_view name);
    static std::string NameOf(int value);
};

template <>
struct FieldCodec<SortingLayer> : PlainCopy<SortingLayer> {
    static void Read(const nlohmann::json& v, SortingLayer& out, LoadContext&) {
        if (v.is_number_integer()) out.value = v.get<int>();
        else if (v.is_string()) out.value = SortingLayer::ValueOf(v.get<std::string>());
        else detail::BadValue(v, "a sorting layer value or name");
    }
};

}  // namespace Engine
