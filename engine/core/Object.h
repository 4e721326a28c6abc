#pragma once
#include <cstdint>

namespace Engine {

/// Base of everything that lives in a scene (objects and components). Each
/// has a process-unique instance id; WeakRef uses it to tell whether the
/// object still exists, because game code keeps plain pointers in fields.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t GetInstanceID() const { return instanceId; }

    /// True while an object with this id exists.
    static bool IsAlive(std::uint64_t id);
    /// True while `object` exists (safe to call with a dangling pointer).
    static bool IsAlive(const Object* object, std::uint64_t id) { return object && IsAlive(id); }

private:
    std::uint64_t instanceId;
};

}  // namespace Engine
