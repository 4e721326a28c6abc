#pragma once
#include <string>

namespace Platform {

/// What the mediation SDK reports about an ad of one format: the network
/// that serves it and what one showing earns.
struct AdValue {
    std::string network;
    double revenue = 0.0;
    std::string currency;
};

}  // namespace Platform
