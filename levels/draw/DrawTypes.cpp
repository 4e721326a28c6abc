/*
 * Registers the draw mode: its level fields, its rules row, then the stroke tool and point
 * components.
 */
#include "levels/draw/DrawTypes.h"

#include "levels/core/ModeTable.h"
#include "levels/draw/DrawLine.h"
#include "levels/draw/DrawMode.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"

void RegisterDrawTypes() {
    DrawState::RegisterFields();
    ModeTable::Register(DrawMode::Rules());
    DrawLine::RegisterType();
    Point::RegisterType();
}
