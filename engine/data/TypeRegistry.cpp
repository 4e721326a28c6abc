/*
 * Keeps one TypeInfo per component type in a store that lasts for the process, indexed by C++ type
 * and, once registered, by data name. Register fills an entry through Slot, Extend adds to one
 * through Existing, and Ensure makes a bare one on demand. Later requests for the same type get
 * the same object.
 */
#include "engine/data/TypeRegistry.h"

#include <deque>

namespace Engine {
namespace {

struct Registry {
    std::deque<TypeInfo> storage;  // stable addresses
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};

Registry& Instance() {
    static Registry registry;
    return registry;
}

}  // namespace

TypeInfo& TypeRegistry::Slot(const std::type_info& type, const std::string& name) {
    auto& r = Instance();
    auto it = r.byType.find(type);
    TypeInfo* info = nullptr;
    if (it != r.byType.end()) {
        info = it->second;
        // Must run before info->name changes, or the type would stay reachable under its old name.
        r.byName.erase(info->name);
    } else {
        info = &r.storage.emplace_back();
        r.byType[type] = info;
    }
    info->name = name;
    r.byName[name] = info;
    return *info;
}

// Extending a type before it is registered yields a bare entry, and a later Register clears the
// fields added to it.
TypeInfo& TypeRegistry::Existing(const std::type_info& type, std::unique_ptr<Component> (*factory)()) {
    Ensure(type, factory);
    return *Instance().byType.at(type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = Instance();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) {
    auto& r = Instance();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Ensure(const std::type_info& type, std::unique_ptr<Component> (*factory)()) {
    if (const TypeInfo* found = Find(type)) return found;
    auto& r = Instance();
    TypeInfo* info = &r.storage.emplace_back();
    info->name = type.name();
    info->create = factory;
    r.byType[type] = info;  // not by name: data cannot name unregistered types
    return info;
}

const TypeInfo* EnsureTypeInfo(const std::type_info& type, std::unique_ptr<Component> (*factory)()) {
    return TypeRegistry::Ensure(type, factory);
}

}  // namespace Engine
