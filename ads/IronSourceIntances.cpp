#include "ads/IronSourceIntances.h"

std::string IronSourceIntances::GetSource() { return SOURCE; }

bool IronSourceIntances::ValidateNetwork(std::string sourceCode) {
    return ToLower(std::move(sourceCode)) == SOURCE;
}
