/*
 * Registers ItemSearch and makes its two fields reachable by name.
 */
#include "levels/search/ItemSearch.h"

#include "engine/data/TypeRegistry.h"

void ItemSearch::RegisterType() {
    Engine::TypeRegistry::Register<ItemSearch>("ItemSearch")
        .Field("done", &ItemSearch::done)
        .Field("index", &ItemSearch::index);
}
