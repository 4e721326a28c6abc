#include "levels/erase/EraseTypes.h"

#include "engine/anim/Animator.h"
#include "engine/data/TypeRegistry.h"
#include "levels/core/ModeTable.h"
#include "levels/erase/EraseMode.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/HintObject.h"
#include "levels/erase/ObjectEraser.h"

void RegisterEraseTypes() {
    ModeTable::Register(EraseMode::Rules());
    using Engine::TypeRegistry;
    TypeRegistry::Register<Eraser>("Eraser");
    TypeRegistry::Register<ObjectEraser>("ObjectEraser")
        .Field("hintObject", &ObjectEraser::hintObject)
        .Field("_isAccept", &ObjectEraser::_isAccept)
        .Field("erSize", &ObjectEraser::erSize)
        .Method("showHint", &ObjectEraser::showHint);
    TypeRegistry::Register<HintObject>("HintObject")
        .Field("_anim", &HintObject::_anim)
        .Method("CallHint", &HintObject::CallHint)
        .Method("CancelHint", &HintObject::CancelHint);
}
