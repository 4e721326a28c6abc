#include "ads/MopubInstances.h"

std::string MopubInstances::GetSource() { return SOURCE; }

bool MopubInstances::ValidateNetwork(std::string sourceCode) {
    return ToLower(std::move(sourceCode)) == SOURCE;
}
