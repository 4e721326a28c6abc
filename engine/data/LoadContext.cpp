/*
 * Queues reference fix-ups during reading and applies them in order once ids holds the objects.
 */
#include "engine/data/LoadContext.h"

#include "engine/data/LoadError.h"

namespace Engine {

void LoadContext::DeferReference(std::string id, std::function<void(GameObject*)> fixup) {
    fixups.push_back({std::move(id), path, std::move(fixup)});
}

void LoadContext::ResolveReferences() {
    for (auto& f : fixups) {
        auto it = ids.find(f.id);
        // Set before any throw, so an error names the referring value.
        path = f.path;
        if (it == ids.end()) throw LoadError("broken reference: no object with id \"" + f.id + "\"");
        f.apply(it->second);
    }
    fixups.clear();
}

}  // namespace Engine
