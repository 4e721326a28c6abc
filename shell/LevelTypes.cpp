/*
 * Registers the shared level component and the logging helper, then hands over to the erase,
 * search, draw and drag modes' own registration functions.
 */
#include "shell/LevelTypes.h"

#include "levels/core/LevelManager.h"
#include "levels/drag/DragTypes.h"
#include "levels/draw/DrawTypes.h"
#include "levels/erase/EraseTypes.h"
#include "levels/search/SearchTypes.h"
#include "levels/utilities/DontLogIfProd.h"

void RegisterLevelTypes() {
    LevelManager::RegisterType();
    DontLogIfProd::RegisterType();
    RegisterEraseTypes();
    RegisterSearchTypes();
    RegisterDrawTypes();
    RegisterDragTypes();
}
