/*
 * Translates sorting layer names to signed places around "Default" and back, using one list shared
 * by the whole program. Appending a name leaves earlier values intact, while SetNames may shift
 * them.
 */
#include "engine/render/SortingLayer.h"

#include <algorithm>

#include "engine/log/Debug.h"

namespace Engine {
namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
}
int Origin() {
    // Values are places relative to "Default", so unlisted data keeps 0.
    const auto& n = Names();
    const auto it = std::find(n.begin(), n.end(), "Default");
    return it == n.end() ? 0 : static_cast<int>(it - n.begin());
}
}  // namespace

void SortingLayer::SetNames(std::vector<std::string> backToFront) { Names() = std::move(backToFront); }

// With the list Back, Default, Front the origin is 1, so Back gives -1 and Front gives 1.
int SortingLayer::ValueOf(std::string_view name) {
    auto& n = Names();
    auto it = std::find(n.begin(), n.end(), name);
    if (it == n.end()) {
        Debug::LogWarning("sorting layer \"" + std::string(name) + "\" is not in the layer list; added in front");
        n.emplace_back(name);
        // Appending may reallocate the list, so the iterator is taken again.
        it = n.end() - 1;
    }
    return static_cast<int>(it - n.begin()) - Origin();
}

std::string SortingLayer::NameOf(int value) {
    const auto& n = Names();
    const int index = value + Origin();
    return index >= 0 && index < static_cast<int>(n.size()) ? n[static_cast<std::size_t>(index)] : std::string();
}

}  // namespace Engine
