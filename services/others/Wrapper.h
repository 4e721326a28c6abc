#pragma once
#include <vector>

#include <nlohmann/json.hpp>

namespace ZendrikSDK::Others {

/// The record JsonHelper reads a top-level JSON array through.
template <class T>
struct Wrapper {
    std::vector<T> items;
};

/// A missing or null "items" reads as no items.
template <class T>
void from_json(const nlohmann::json& json, Wrapper<T>& wrapper) {
    wrapper.items.clear();
    if (const auto it = json.find("items"); it != json.end() && !it->is_null()) it->get_to(wrapper.items);
}

template <class T>
void to_json(nlohmann::json& json, const Wrapper<T>& wrapper) {
    json = nlohmann::json{{"items", wrapper.items}};
}

}  // namespace ZendrikSDK::Others
