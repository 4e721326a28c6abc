/*
 * Walks the chain of base pointers from the type itself upward, so an entry in a derived type
 * hides one of the same name in its base, and within one type the entry added first wins.
 */
#include "engine/data/TypeInfo.h"

namespace Engine {

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

const MethodInfo* TypeInfo::FindCall(const TypeInfo* wanted, std::string_view methodName) const {
    // The search below still starts at this type, not at `wanted`, so a derived type's own method
    // runs.
    if (wanted && !IsA(*wanted)) return nullptr;
    return FindMethod(methodName);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

}  // namespace Engine
