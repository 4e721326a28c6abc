/*
 * Adds the erase mode's rules to the mode table, then registers the three component types its
 * scenes use.
 */
#include "levels/erase/EraseTypes.h"

#include "levels/core/ModeTable.h"
#include "levels/erase/EraseMode.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/HintObject.h"
#include "levels/erase/ObjectEraser.h"

void RegisterEraseTypes() {
    ModeTable::Register(EraseMode::Rules());
    Eraser::RegisterType();
    ObjectEraser::RegisterType();
    HintObject::RegisterType();
}
