#include "levels/drag/DragTypes.h"

#include "engine/data/TypeRegistry.h"
#include "levels/drag/ItemDrag.h"

void RegisterDragTypes() { Engine::TypeRegistry::Register<ItemDrag>("ItemDrag"); }
