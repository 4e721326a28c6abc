/*
 * Implements component ownership, typed look-ups, visibility and the static helpers that act on
 * the current World. Attach and RefreshActive drive the callbacks: each sets the matching flag
 * before it calls Awake or OnEnable, then queues Start through the World. SetActive and a change
 * of parent both end in RefreshActive, which walks down the tree. Creation and destruction go
 * through the World, while copying is left to Template.
 */
#include "engine/core/GameObject.h"

#include "engine/core/SafeCall.h"
#include "engine/core/World.h"
#include "engine/data/Template.h"
#include "engine/data/TypeInfo.h"
#include "engine/log/Debug.h"

namespace Engine {

// `transform` is declared before `node`, so it takes the address of a member not yet constructed.
// That is valid as long as the pointer is only stored here.
GameObject::GameObject(std::string objectName) : name(std::move(objectName)), transform(&node), node(this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string objectName, Transform* parent) {
    return World::Current().CreateObject(std::move(objectName), parent);
}

// Takes ownership and fills in the back pointers first, because the callbacks below may already
// use gameObject and transform.
Component* GameObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component* c = component.get();
    c->gameObject = this;
    c->transform = transform;
    c->typeInfo = type;
    components.push_back(std::move(component));
    World::Current().OnComponentAttached(*c);
    // While the object is hidden no callback runs here; RefreshActive makes up for it when the
    // object is shown.
    if (!constructing && activeInHierarchy && !destroyPending) {
        c->awoken = true;
        SafeCall("Awake", [c] { c->Awake(); });
        // Awake may have disabled, hidden or destroyed things, so all is tested again. If it
        // switched the component off and on, SetEnabled has already run OnEnable, and
        // enabledCalled prevents a second call.
        if (c->enabled && !c->enabledCalled && activeInHierarchy && !c->destroyPending) {
            c->enabledCalled = true;
            SafeCall("OnEnable", [c] { c->OnEnable(); });
            World::Current().ScheduleStart(*c);
        }
    }
    return c;
}

// Searches in the order of attachment. `cast` returns the address already converted to the wanted
// type, which is why callers may static_cast the void* straight back to it.
void* GameObject::FindComponent(ComponentCast cast) const {
    for (const auto& c : components)
        if (!c->IsDestroyed())
            if (void* t = cast(c.get())) return t;
    return nullptr;
}

void GameObject::CollectComponents(ComponentCast cast, std::vector<void*>& out) const {
    for (const auto& c : components)
        if (!c->IsDestroyed())
            if (void* t = cast(c.get())) out.push_back(t);
}

// Depth first, the object itself before its children, so a match deep under the first child wins
// over one directly on the second.
void* GameObject::FindComponentInChildren(ComponentCast cast, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (void* t = FindComponent(cast)) return t;
    for (Transform* child : transform->Children())
        if (void* t = child->gameObject->FindComponentInChildren(cast, includeInactive)) return t;
    return nullptr;
}

void GameObject::CollectComponentsInChildren(ComponentCast cast, bool includeInactive, std::vector<void*>& out) const {
    // A hidden object hides everything below it, so the whole branch can be skipped.
    if (!includeInactive && !activeInHierarchy) return;
    CollectComponents(cast, out);
    for (Transform* child : transform->Children())
        child->gameObject->CollectComponentsInChildren(cast, includeInactive, out);
}

// Starts at this object, not its parent, and takes no account of whether the objects are shown.
void* GameObject::FindComponentInParent(ComponentCast cast) const {
    for (const Transform* t = transform; t; t = t->Parent())
        if (void* c = t->gameObject->FindComponent(cast)) return c;
    return nullptr;
}

Component* AttachComponent(GameObject& object, std::unique_ptr<Component> component, const TypeInfo* type) {
    return object.Attach(std::move(component), type);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto component = type.create();
    // A factory can yield null: DefaultFactory does so for a type without a default constructor.
    if (!component) return nullptr;
    return Attach(std::move(component), &type);
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value) return;
    activeSelf = value;
    const Transform* parent = transform->Parent();
    // A root has no parent to hide it, so it counts as having a shown one.
    RefreshActive(parent ? parent->gameObject->activeInHierarchy : true);
}

void GameObject::OnParentChanged() {
    const Transform* parent = transform->Parent();
    RefreshActive(parent ? parent->gameObject->activeInHierarchy : true);
}

// Showing a child under a hidden parent gives activeSelf = true but now = false, so nothing
// happens yet. Once the parent is shown, the recursion arrives with parentActive = true and the
// callbacks run.
void GameObject::RefreshActive(bool parentActive) {
    const bool now = activeSelf && parentActive;
    // Stopping here also spares the children, whose state depends only on their own flag and this
    // one.
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    if (!constructing && !destroyPending) {
        World& world = World::Current();
        // Index loop: a callback may add components to this object.
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i].get();
            if (c->destroyPending) continue;
            if (now) {
                if (!c->awoken) {
                    c->awoken = true;
                    SafeCall("Awake", [c] { c->Awake(); });
                }
                // Awake may have disabled the component or hidden the object again, in which case
                // OnEnable must wait.
                if (c->enabled && !c->enabledCalled && activeInHierarchy) {
                    c->enabledCalled = true;
                    SafeCall("OnEnable", [c] { c->OnEnable(); });
                    world.ScheduleStart(*c);
                }
            } else {
                if (c->enabledCalled) {
                    c->enabledCalled = false;
                    SafeCall("OnDisable", [c] { c->OnDisable(); });
                }
                // Hiding ends the sequences even of a component whose OnEnable never ran. Delayed
                // calls are left alone, and SetEnabled(false) stops neither.
                world.Schedule().StopRoutines(*c, {}, true);
            }
        }
    }
    // Works on a copy of the list, and a child moved elsewhere meanwhile is skipped because its
    // new parent decides. The member is passed instead of `now`, since a callback may have changed
    // it.
    const auto children = transform->Children();  // a callback may re-parent
    for (Transform* child : children)
        if (child->Parent() == transform) child->gameObject->RefreshActive(activeInHierarchy);
}

std::string GameObject::Path() const {
    std::string path = name;
    // Walks up to the root, putting each ancestor's name in front.
    for (const Transform* t = transform->Parent(); t; t = t->Parent()) path = t->gameObject->name + "/" + path;
    return path;
}

GameObject* GameObject::Find(std::string_view nameOrPath) { return World::Current().Find(nameOrPath); }
void GameObject::Destroy(GameObject* object, float delaySeconds) {
    // Null is ignored, so callers need no check of their own.
    if (object) World::Current().Destroy(object, delaySeconds);
}
void GameObject::Destroy(Component* component) {
    if (component) World::Current().Destroy(component);
}
void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (object) World::Current().DontDestroyOnLoad(object);
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent) {
    // Null returns quietly here, whereas the overload with a position logs an error for it.
    if (!original) return nullptr;
    return Instantiate(original, original->transform->Position(), original->transform->Rotation(), parent);
}

GameObject* GameObject::Instantiate(const GameObject* original, Vector3 position, float rotation, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Debug::LogError("Instantiate: the original object does not exist");
        return nullptr;
    }
    return Template::CloneLive(*original, position, rotation, parent);
}

GameObject* GameObject::Instantiate(const Template& source, Transform* parent) { return source.Instantiate(parent); }

GameObject* GameObject::Instantiate(const Template& source, Vector3 position, float rotation, Transform* parent) {
    return source.Instantiate(position, rotation, parent);
}

}  // namespace Engine
