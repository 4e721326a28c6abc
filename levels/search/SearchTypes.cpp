#include "levels/search/SearchTypes.h"

#include "engine/data/TypeRegistry.h"
#include "levels/core/ModeTable.h"
#include "levels/search/SearchMode.h"
#include "levels/search/XrayMode.h"
#include "levels/search/CheckMask.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/MoveGlass.h"

void RegisterSearchTypes() {
    ModeTable::Register(SearchMode::Rules());
    ModeTable::Register(XrayMode::Rules());
    using Engine::TypeRegistry;
    TypeRegistry::Register<ItemSearch>("ItemSearch")
        .Field("done", &ItemSearch::done)
        .Field("index", &ItemSearch::index);
    TypeRegistry::Register<MoveGlass>("MoveGlass");
    TypeRegistry::Register<CheckMask>("CheckMask");
}
