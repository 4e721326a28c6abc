#pragma once
#include <string>

#include "ads/BaseAds.h"

/// Adapter of the "maxapplovin" network (bookkeeping only).
class MaxInstances : public BaseAds {
public:
    static void RegisterType();

    static constexpr const char* SOURCE = "maxapplovin";

    std::string GetSource() override;
    /// True when the code, lower-cased, is "maxapplovin".
    bool ValidateNetwork(std::string sourceCode) override;
};
