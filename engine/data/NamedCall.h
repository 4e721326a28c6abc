#pragma once
#include <string>

namespace Engine {

/// A call that data names and that runs by name later (a button's click
/// handler): the id of an object in the same file, the component type to
/// call (any component of the object when empty) and the method.
struct NamedCall {
    std::string target;
    std::string component;
    std::string method;
};

}  // namespace Engine
