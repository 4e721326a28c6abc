#include "levels/draw/DrawTypes.h"

#include "engine/data/TypeRegistry.h"
#include "levels/core/ModeTable.h"
#include "levels/draw/DrawMode.h"
#include "levels/draw/DrawLine.h"
#include "levels/draw/Point.h"

void RegisterDrawTypes() {
    ModeTable::Register(DrawMode::Rules());
    using Engine::TypeRegistry;
    TypeRegistry::Register<DrawLine>("DrawLine")
        .Field("linePrefab", &DrawLine::linePrefab)
        .Field("Pen", &DrawLine::Pen);
    TypeRegistry::Register<Point>("Point")
        .Field("isDirty", &Point::isDirty)
        .Method("PlayAnim", &Point::PlayAnim);
}
