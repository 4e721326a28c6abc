#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/data/MethodArg.h"
#include "engine/data/NamedCall.h"

namespace Engine {

class Component;
class LoadContext;
class CloneMap;

/// One field of a component that data can set and copies carry.
struct FieldInfo {
    std::string name;
    /// Sets the field from a JSON value; throws LoadError on a bad value.
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    /// Copies the field from `src` to `dst`, mapping references into a copy.
    std::function<void(Component& dst, const Component& src, const CloneMap&)> copy;
    /// Set for a field whose value names calls (an event's bindings): lists
    /// them, so a file's calls are checked before anything runs them. Throws
    /// LoadError on a malformed value.
    std::function<std::vector<NamedCall>(const nlohmann::json&)> calls;
};

/// One operation of a component that data can call by name.
struct MethodInfo {
    std::string name;
    std::function<void(Component&, const MethodArg&)> call;
};

/// What the engine knows about a component type: its name, how to make one,
/// its data fields and its callable operations.
class TypeInfo {
public:
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    const TypeInfo* base = nullptr;
    /// True when `candidate` is this component's exact type.
    std::function<bool(const Component&)> isInstance;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    /// The method a call of `methodName` runs on a component of this type
    /// when the call names the type `wanted` (any type when null); null when
    /// this type does not answer the call.
    const MethodInfo* FindCall(const TypeInfo* wanted, std::string_view methodName) const;
    bool IsA(const TypeInfo& other) const;
};

}  // namespace Engine
