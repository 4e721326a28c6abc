#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/JsonLimits.h"
#include "engine/log/Debug.h"
#include "services/others/Wrapper.h"

namespace ZendrikSDK::Others {

/// Reads a top-level JSON array of T. T is read with its from_json.
class JsonHelper {
public:
    /// Wraps `json` as the member "items" of an object ("{ \"items\": " +
    /// json + "}") and reads it as a Wrapper<T>. Text that is not valid JSON,
    /// nested deeper than Engine::JsonLimits::MAX_DEPTH, or whose elements are
    /// not T, gives no items and a developer log line.
    template <class T>
    static std::vector<T> FromJson(std::string_view json) {
        const std::string wrapped = "{ \"items\": " + std::string(json) + "}";
        std::string error;
        // Reading into T may walk the tree recursively: bounded depth first.
        const auto document = Engine::JsonLimits::Parse(wrapped, "JsonHelper.FromJson", error);
        if (!document) {
            Engine::Debug::LogWarning(error);
            return {};
        }
        try {
            return document->get<Wrapper<T>>().items;
        } catch (const nlohmann::json::exception& e) {
            Engine::Debug::LogWarning(std::string("JsonHelper.FromJson: cannot read the array: ") + e.what());
            return {};
        }
    }
};

}  // namespace ZendrikSDK::Others
