#pragma once
#include <string>

#include "engine/core/WeakRef.h"
#include "engine/data/MethodArg.h"

namespace Engine {

class GameObject;

/// One call set in scene data: the registered method `method` of the
/// component named `component` (any component with that method when empty)
/// on the object `target`, with an optional fixed argument.
struct ActionBinding {
    WeakRef<GameObject> target;
    std::string component;
    std::string method;
    MethodArg arg;
};

}  // namespace Engine
