/*
 * Looks parameters up by exact, case-sensitive name in a linear scan; At relies on Find and turns
 * its null into an exception.
 */
#include "levels/utilities/QueryParameters.h"

#include <stdexcept>

namespace CorvaneUtils {

const std::string* QueryParameters::Find(std::string_view name) const {
    for (const Entry& entry : entries) {
        // Points into the stored entries, so it must not outlive this object.
        if (entry.first == name) return &entry.second;
    }
    return nullptr;
}

const std::string& QueryParameters::At(std::string_view name) const {
    if (const std::string* value = Find(name)) return *value;
    throw std::out_of_range("QueryParameters: no parameter '" + std::string(name) + "'");
}

}  // namespace CorvaneUtils
