#pragma once
#include <cstdint>

#include "engine/core/Object.h"

namespace Engine {

/// A pointer that knows when its object has been destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) : ptr(object), id(object ? object->GetInstanceID() : 0) {}  // NOLINT

    T* Get() const { return (ptr && Object::IsAlive(id)) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const WeakRef& o) const { return id == o.id; }
    std::uint64_t Id() const { return id; }

private:
    T* ptr = nullptr;
    std::uint64_t id = 0;
};

}  // namespace Engine
