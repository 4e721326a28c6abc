#pragma once
#include <unordered_map>

namespace Engine {

class Object;

/// Maps objects of a copied tree (objects, nodes, components) to their copies.
class CloneMap {
public:
    void Add(const void* original, void* copy) { map[original] = copy; }
    /// The copy of `original`, or `original` itself when it lies outside the tree.
    template <class T>
    T* Map(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : static_cast<T*>(it->second);
    }

private:
    std::unordered_map<const void*, void*> map;
};

}  // namespace Engine
