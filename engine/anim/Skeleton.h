#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/core/WeakRef.h"
#include "engine/math/Color.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteMaskInteraction.h"

namespace Engine {

class GameObject;

/// The live pose of one character made from SkeletonData, and the objects
/// that show it: a child "Skeleton" of the owning object holds one object
/// per bone (nested like the bones), and each bone with an attachment has a
/// SpriteRenderer, so the renderer draws the character like any sprite.
class Skeleton {
public:
    static constexpr std::string_view ROOT_NAME = "Skeleton";

    struct Bone {
        const SkeletonData::BoneData* data = nullptr;
        float x = 0.0f, y = 0.0f;
        float rotation = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        Color color = Color::White();
        WeakRef<GameObject> object;
        const std::string& Name() const { return data->name; }
    };

    /// `data` must not gain bones while this skeleton lives.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *data; }
    std::vector<Bone>& Bones() { return bones; }
    const std::vector<Bone>& Bones() const { return bones; }
    Bone* FindBone(std::string_view name);
    void SetToSetupPose();

    /// Makes the bone objects below `owner`. A "Skeleton" child that already
    /// holds exactly these bones (left by copying a character) is taken over,
    /// so a copy shows no gap; any other one is replaced.
    void Realise(GameObject& owner);
    GameObject* RootObject() const { return root.Get(); }
    /// Writes the pose to the bone objects and the draw settings to their renderers.
    void WriteToObjects(SpriteMaskInteraction maskInteraction, SortingLayer sortingLayer, int sortingOrder) const;

private:
    bool Adopt(GameObject& existing);

    std::shared_ptr<const SkeletonData> data;
    std::vector<Bone> bones;
    WeakRef<GameObject> root;
};

}  // namespace Engine
