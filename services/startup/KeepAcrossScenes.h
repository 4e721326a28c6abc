#pragma once
#include "engine/core/Component.h"
#include "engine/core/WeakRef.h"
#include "engine/core/World.h"

namespace ZendrikSDK {

/// For components of the first scene that must outlive it: the first live
/// one is kept across scene loads and recorded in `first`; a later copy (the
/// first scene opened again) destroys its own object. True for the kept one.
template <class T>
bool KeepFirstAcrossScenes(T& self, Engine::WeakRef<T>& first) {
    Engine::World* world = Engine::World::CurrentOrNull();
    T* kept = first.Get();
    if (kept != nullptr && kept != &self && !kept->IsDestroyed()) {
        if (world != nullptr) world->Destroy(self.gameObject);
        return false;
    }
    first = Engine::WeakRef<T>(&self);
    if (world != nullptr) world->DontDestroyOnLoad(self.gameObject);
    return true;
}

}  // namespace ZendrikSDK
