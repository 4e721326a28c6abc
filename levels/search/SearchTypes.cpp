/*
 * Gathers the registrations of the search and X-ray levels: SearchState's fields on LevelManager,
 * both modes' rules in ModeTable, then the three component types.
 */
#include "levels/search/SearchTypes.h"

#include "levels/core/ModeTable.h"
#include "levels/search/CheckMask.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/MoveGlass.h"
#include "levels/search/SearchMode.h"
#include "levels/search/SearchState.h"
#include "levels/search/XrayMode.h"

void RegisterSearchTypes() {
    SearchState::RegisterFields();
    ModeTable::Register(SearchMode::Rules());
    ModeTable::Register(XrayMode::Rules());
    ItemSearch::RegisterType();
    MoveGlass::RegisterType();
    CheckMask::RegisterType();
}
