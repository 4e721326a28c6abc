/*
 * Puts the drag row into the mode table and registers ItemDrag's type.
 */
#include "levels/drag/DragTypes.h"

#include "levels/core/ModeTable.h"
#include "levels/drag/DragMode.h"
#include "levels/drag/ItemDrag.h"

void RegisterDragTypes() {
    ModeTable::Register(DragMode::Rules());
    ItemDrag::RegisterType();
}
