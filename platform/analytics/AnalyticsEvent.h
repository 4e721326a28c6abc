#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Platform {

/// One event as an analytics stand-in received it.
struct AnalyticsEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    double time = 0.0;  // seconds since the service was first used
};

}  // namespace Platform
