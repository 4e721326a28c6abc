#pragma once
#include <string>

#include "ads/BaseAds.h"

/// Adapter of the "mopub" network (bookkeeping only).
class MopubInstances : public BaseAds {
public:
    static void RegisterType();

    static constexpr const char* SOURCE = "mopub";

    std::string GetSource() override;
    /// True when the code, lower-cased, is "mopub".
    bool ValidateNetwork(std::string sourceCode) override;
};
