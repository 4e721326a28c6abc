/*
 * Registers the drag mode: its level fields, its rules row and its item component.
 */
#include "levels/drag/DragTypes.h"

#include "levels/core/ModeTable.h"
#include "levels/drag/DragMode.h"
#include "levels/drag/DragState.h"
#include "levels/drag/ItemDrag.h"

void RegisterDragTypes() {
    DragState::RegisterFields();
    ModeTable::Register(DragMode::Rules());
    ItemDrag::RegisterType();
}
