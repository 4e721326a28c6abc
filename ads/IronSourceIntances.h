#pragma once
#include <string>

#include "ads/BaseAds.h"

/// Adapter of the "ironsource" network (bookkeeping only).
class IronSourceIntances : public BaseAds {
public:
    static void RegisterType();

    static constexpr const char* SOURCE = "ironsource";

    std::string GetSource() override;
    /// True when the code, lower-cased, is "ironsource".
    bool ValidateNetwork(std::string sourceCode) override;
};
