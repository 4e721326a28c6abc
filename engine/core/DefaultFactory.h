#pragma once
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Engine {

class Component;
class TypeInfo;

/// The type record of a component type, made on first use (types added in
/// code need no registration).
const TypeInfo* EnsureTypeInfo(const std::type_info& type, std::unique_ptr<Component> (*factory)());

/// Makes a T for data-driven creation; null when T needs arguments.
template <class T>
std::unique_ptr<Component> DefaultFactory() {
    if constexpr (std::is_default_constructible_v<T>) return std::make_unique<T>();
    return nullptr;
}

}  // namespace Engine
