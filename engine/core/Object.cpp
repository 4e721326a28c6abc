#include "engine/core/Object.h"

#include <unordered_set>

namespace Engine {
namespace {

std::uint64_t nextId = 1;

// Objects are created and destroyed on the main thread only.
std::unordered_set<std::uint64_t>& AliveIds() {
    static std::unordered_set<std::uint64_t> ids;
    return ids;
}

}  // namespace

Object::Object() : instanceId(nextId++) { AliveIds().insert(instanceId); }
Object::~Object() { AliveIds().erase(instanceId); }
bool Object::IsAlive(std::uint64_t id) { return AliveIds().count(id) != 0; }

}  // namespace Engine
