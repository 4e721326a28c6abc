#include "levels/drag/DragTypes.h"

#include "engine/data/TypeRegistry.h"
#include "levels/core/ModeTable.h"
#include "levels/drag/DragMode.h"
#include "levels/drag/ItemDrag.h"

void RegisterDragTypes() {
    ModeTable::Register(DragMode::Rules()); Engine::TypeRegistry::Register<ItemDrag>("ItemDrag"); }
