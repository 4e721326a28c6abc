/*
 * Keeps a character's pose in plain Bone values and copies it out to a tree of game objects. The
 * constructor makes one Bone for each bone of the data, at the same index, and Realise then ties
 * every one to an object, either taken over or new. Changes to a Bone show only after
 * WriteToObjects runs.
 */
#include "engine/anim/Skeleton.h"

#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"

namespace Engine {
namespace {

// Counts live descendants at all depths; a destroyed child is left out together with everything
// below it.
std::size_t CountBelow(const Transform& t) {
    std::size_t n = 0;
    for (const Transform* child : t.Children())
        if (!child->gameObject->IsDestroyed()) n += 1 + CountBelow(*child);
    return n;
}

}  // namespace

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> skeletonData) : data(std::move(skeletonData)) {
    // From here on `data` is never null, so the other methods use it unchecked; null input gives a
    // skeleton with no bones.
    if (!data) data = std::make_shared<SkeletonData>();
    bones.resize(data->Bones().size());
    // These pointers lead into the vector inside `data`. The shared pointer keeps that vector
    // alive, but growing it could move the elements and leave them dangling.
    for (std::size_t i = 0; i < bones.size(); ++i) bones[i].data = &data->Bones()[i];
    SetToSetupPose();
}

Skeleton::Bone* Skeleton::FindBone(std::string_view name) {
    const int i = data->FindBoneIndex(name);
    return i < 0 ? nullptr : &bones[static_cast<std::size_t>(i)];
}

void Skeleton::SetToSetupPose() {
    for (Bone& b : bones) {
        b.x = b.data->x;
        b.y = b.data->y;
        b.rotation = b.data->rotation;
        b.scaleX = b.data->scaleX;
        b.scaleY = b.data->scaleY;
        b.color = b.data->color;
    }
}

bool Skeleton::Adopt(GameObject& existing) {
    // Paths alone would miss surplus objects. With 3 bones, a tree of 4 live objects is refused
    // even if all 3 paths resolve.
    if (CountBelow(*existing.transform) != bones.size()) return false;
    // Collected aside first, so a refusal halfway leaves the bones' own references untouched.
    std::vector<GameObject*> found(bones.size(), nullptr);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        Transform* t = existing.transform->Find(data->BonePath(static_cast<int>(i)));
        if (!t || t->gameObject->IsDestroyed()) return false;
        found[i] = t->gameObject;
    }
    for (std::size_t i = 0; i < bones.size(); ++i) bones[i].object = found[i];
    return true;
}

void Skeleton::Realise(GameObject& owner) {
    GameObject* existing = nullptr;
    for (Transform* child : owner.transform->Children())
        if (!child->gameObject->IsDestroyed() && child->gameObject->name == ROOT_NAME) existing = child->gameObject;
    if (existing && Adopt(*existing)) {
        root = existing;
    } else {
        if (existing) {
            existing->SetActive(false);  // out of view now; the object goes at the end of the frame
            GameObject::Destroy(existing);
        }
        GameObject* made = GameObject::Create(std::string(ROOT_NAME), owner.transform);
        made->layer = owner.layer;
        root = made;
        for (std::size_t i = 0; i < bones.size(); ++i) {
            const int parent = bones[i].data->parent;
            // A parent's index is lower than its child's, so its object was made earlier in this
            // loop.
            Transform* under = parent < 0 ? made->transform : bones[static_cast<std::size_t>(parent)].object->transform;
            GameObject* go = GameObject::Create(bones[i].data->name, under);
            go->layer = owner.layer;
            bones[i].object = go;
        }
    }
    for (const Bone& b : bones) {
        GameObject* go = b.object.Get();
        if (!go || b.data->attachment.empty()) continue;
        auto* renderer = go->GetComponent<SpriteRenderer>();
        if (!renderer) renderer = go->AddComponent<SpriteRenderer>();
        renderer->sprite = b.data->sprite;
    }
}

void Skeleton::WriteToObjects(SpriteMaskInteraction maskInteraction, SortingLayer sortingLayer,
                              int sortingOrder) const {
    for (const Bone& b : bones) {
        GameObject* go = b.object.Get();
        if (!go) continue;
        Transform* t = go->transform;
        // The pose is flat: the object's own z position and z scale are kept.
        t->SetLocalPosition({b.x, b.y, t->LocalPosition().z});
        t->SetLocalRotation(b.rotation);
        t->SetLocalScale({b.scaleX, b.scaleY, t->LocalScale().z});
        if (b.data->attachment.empty()) continue;
        if (auto* renderer = go->GetComponent<SpriteRenderer>()) {
            renderer->color = b.color;
            renderer->maskInteraction = maskInteraction;
            renderer->sortingLayer = sortingLayer;
            // With a sortingOrder of 10, a bone of order 3 draws at 13.
            renderer->sortingOrder = sortingOrder + b.data->order;
        }
    }
}

}  // namespace Engine
