/*
 * Turns a parsed JSON document into a flat list of object descriptors, then makes live objects
 * from that list as often as asked. Compile checks structure, component types and field names; the
 * descriptors point back into the stored document, so field values are read anew for a copy. Build
 * creates the objects, links them, reads their fields and resolves references, and its callers
 * activate the roots last. CloneLive works without descriptors and copies a live tree through a
 * CloneMap. The remaining queries scan the descriptors without creating objects.
 */
#include "engine/data/Template.h"

#include <algorithm>

#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/CloneMap.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/JsonLimits.h"
#include "engine/data/LoadContext.h"
#include "engine/data/LoadError.h"
#include "engine/data/NamedCall.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Members of a component entry that are not looked up as fields, so a field registered under one
// of these names could not be set from data.
const std::string RESERVED_COMPONENT_KEYS[] = {"type", "enabled", "comment"};

bool IsReservedComponentKey(const std::string& key) {
    for (const auto& k : RESERVED_COMPONENT_KEYS)
        if (k == key) return true;
    return false;
}

}  // namespace

// The document is moved into the template before compiling because the descriptors keep pointers
// to values inside it; it must stay unchanged from then on. A LoadError thrown below ends here as
// a null result, with the file name put before the JSON path.
std::shared_ptr<Template> Template::Compile(std::string file, nlohmann::json document, bool scene, std::string& error) {
    auto t = std::shared_ptr<Template>(new Template());
    t->file = std::move(file);
    t->document = std::move(document);
    t->isScene = scene;
    try {
        const auto& doc = t->document;
        // CompileObject recurses per level of children: refuse deep nesting first.
        if (JsonLimits::TreeDepth(doc) > JsonLimits::MAX_DEPTH)
            throw LoadError("/: nested deeper than " + std::to_string(JsonLimits::MAX_DEPTH) +
                            " levels of arrays and objects");
        // The contains test must come before the lookup: reading a missing key through a const
        // json is undefined.
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            throw LoadError("/: expected an object with an \"objects\" array");
        const auto& list = doc["objects"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The size before the call is the index this root is about to take. A first root with
            // two descendants fills 0 to 2, so the second root is recorded as 3.
            t->roots.push_back(t->objects.size());
            t->CompileObject(list[i], -1, "/objects/" + std::to_string(i));
        }
        if (!scene && t->roots.size() != 1)
            throw LoadError("/objects: a template must have exactly one root object, found " +
                            std::to_string(t->roots.size()));
        std::unordered_map<std::string, std::string> seen;
        for (const auto& o : t->objects) {
            if (o.id.empty()) continue;
            // emplace keeps the earlier entry when the id is taken, so the message can name the
            // first use. Build keeps ids in a map where a second object would silently replace the
            // first, hence the refusal here.
            auto [it, fresh] = seen.emplace(o.id, o.path);
            if (!fresh) throw LoadError(o.path + ": id \"" + o.id + "\" is already used at " + it->second);
        }
    } catch (const LoadError& e) {
        error = t->file + ": " + e.what();
        return nullptr;
    }
    return t;
}

// Appends this node, then its children recursively, so a parent has a lower index than its
// descendants; Build relies on that. A root with children A (holding B) and C becomes root 0, A 1,
// B 2, C 3, with parents -1, 0, 1, 0.
void Template::CompileObject(const nlohmann::json& node, int parent, const std::string& path) {
    if (!node.is_object()) throw LoadError(path + ": expected an object");
    // Kept as an index because the recursive calls below append to the vector and may move its
    // elements; the reference in the next block must not outlive that block.
    const std::size_t index = objects.size();
    objects.emplace_back();
    {
        ObjectDesc& o = objects.back();
        o.path = path;
        o.parent = parent;
        try {
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string& key = it.key();
                const auto& v = it.value();
                // Read takes a context, but this one is thrown away after the member, so anything
                // deferred in it would not run.
                LoadContext scratch(file);
                if (key == "name") o.name = v.get<std::string>();
                else if (key == "id") o.id = v.get<std::string>();
                else if (key == "tag") o.tag = v.get<std::string>();
                else if (key == "layer") o.layer = v.get<int>();
                else if (key == "active") o.active = v.get<bool>();
                else if (key == "position") FieldCodec<Vector3>::Read(v, o.position, scratch);
                else if (key == "scale") {
                    // A plain number scales x and y alike and keeps z at 1: 2 becomes (2, 2, 1).
                    if (v.is_number()) o.scale = {v.get<float>(), v.get<float>(), 1.0f};
                    else {
                        FieldCodec<Vector3>::Read(v, o.scale, scratch);
                        // Two entries carry no z, so it is set to 1 whatever Read left there.
                        if (v.size() == 2) o.scale.z = 1.0f;
                    }
                } else if (key == "rotation") o.rotation = v.get<float>();
                else if (key == "components" || key == "children" || key == "comment") continue;
                else throw LoadError("unknown member \"" + key + "\"");
            }
        } catch (const nlohmann::json::exception& e) {
            // Compile catches LoadError and no other type, so a wrong value type reported by the
            // JSON library is converted here and gains the object's path.
            throw LoadError(path + ": " + e.what());
        } catch (const LoadError& e) {
            throw LoadError(path + ": " + e.what());
        }
        // Runs after the loop, when both members are known. An object with id "door" and no name
        // is called "door"; an empty name counts as none.
        if (o.name.empty()) o.name = o.id.empty() ? "GameObject" : o.id;
    }
    if (node.contains("components")) {
        const auto& comps = node["components"];
        if (!comps.is_array()) throw LoadError(path + "/components: expected an array");
        for (std::size_t c = 0; c < comps.size(); ++c) {
            const std::string cpath = path + "/components/" + std::to_string(c);
            const auto& cj = comps[c];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw LoadError(cpath + ": expected an object with a \"type\"");
            const std::string typeName = cj["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            // A registered type without a create function is refused too, since Build could not
            // make it.
            if (!type || !type->create) throw LoadError(cpath + ": unknown component type \"" + typeName + "\"");
            ComponentDesc desc{type, true, {}};
            if (cj.contains("enabled")) {
                if (!cj["enabled"].is_boolean()) throw LoadError(cpath + "/enabled: expected a boolean");
                desc.enabled = cj["enabled"].get<bool>();
            }
            for (auto it = cj.begin(); it != cj.end(); ++it) {
                if (IsReservedComponentKey(it.key())) continue;
                const FieldInfo* field = type->FindField(it.key());
                if (!field)
                    throw LoadError(cpath + "/" + it.key() + ": " + typeName + " has no field \"" + it.key() + "\"");
                // Stores the address of the value inside the document, not a copy. The value's own
                // type is not checked until Build reads it.
                desc.fields.push_back({field, &it.value(), cpath + "/" + it.key()});
            }
            objects[index].components.push_back(std::move(desc));
        }
    }
    if (node.contains("children")) {
        const auto& kids = node["children"];
        if (!kids.is_array()) throw LoadError(path + "/children: expected an array");
        for (std::size_t k = 0; k < kids.size(); ++k)
            CompileObject(kids[k], static_cast<int>(index), path + "/children/" + std::to_string(k));
    }
    // One past the last descendant: with root 0, A 1, B 2 below A, and C 3, A ends at 3 and the
    // root at 4.
    objects[index].subtreeEnd = objects.size();
}

std::vector<std::string> Template::UnresolvedCalls() const {
    std::vector<std::string> problems;
    for (const ObjectDesc& o : objects)
        for (const ComponentDesc& c : o.components)
            for (const FieldValue& fv : c.fields) {
                if (!fv.field->calls) continue;
                std::vector<NamedCall> calls;
                try {
                    // A field whose value cannot be read as calls becomes one problem, and the
                    // scan goes on with the next field.
                    calls = fv.field->calls(*fv.value);
                } catch (const LoadError& e) {
                    problems.push_back(file + ": " + fv.path + ": " + e.what());
                    continue;
                }
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    const std::string why = WhyUnresolved(calls[i]);
                    if (!why.empty()) problems.push_back(file + ": " + fv.path + "/" + std::to_string(i) + ": " + why);
                }
            }
    return problems;
}

// An empty result means the call resolves. Target, component type and method are tested in that
// order, so the message names the first thing that fails.
std::string Template::WhyUnresolved(const NamedCall& call) const {
    const std::string named = (call.component.empty() ? std::string() : call.component + ".") + call.method;
    // Without this test an empty target would match the first object that has no id.
    if (call.target.empty()) return "the call " + named + " names no target object";
    const auto target =
        std::find_if(objects.begin(), objects.end(), [&](const ObjectDesc& o) { return o.id == call.target; });
    if (target == objects.end())
        return "the call " + named + " targets \"" + call.target + "\", no object of this file";
    const TypeInfo* wanted = nullptr;
    if (!call.component.empty()) {
        wanted = TypeRegistry::Find(call.component);
        if (!wanted) return "the call " + named + " names no component type \"" + call.component + "\"";
    }
    // One matching component is enough. With no type named, wanted is still null here and each
    // component's type is asked for the method.
    for (const ComponentDesc& c : target->components)
        if (c.type->FindCall(wanted, call.method)) return {};
    return "the call " + named + ": object \"" + call.target + "\" has no component " +
           (wanted ? "of type " + call.component + " " : std::string()) + "with a method \"" + call.method + "\"";
}

// The position as written in the file, for the first root when a scene has several; a default
// Vector3 when there are no objects.
Vector3 Template::RootPosition() const { return objects.empty() ? Vector3{} : objects.front().position; }

// Makes the objects with indices from first up to, but not including, last. It either succeeds as
// a whole or discards what it made and leaves madeRoots untouched. The new roots are not activated
// here, so the caller can do that once fields and references are set.
bool Template::Build(std::size_t first, std::size_t last, const std::optional<Vector3>& position, float rotation,
                     Transform* parent, std::vector<GameObject*>& madeRoots) const {
    World& world = World::Current();
    LoadContext ctx(file);
    // Sized for the whole list so that a descriptor's index and its parent index can be used
    // directly, even when first is above 0.
    std::vector<GameObject*> made(objects.size(), nullptr);
    std::vector<GameObject*> createdRoots;
    try {
        for (std::size_t i = first; i < last; ++i) {
            const ObjectDesc& o = objects[i];
            GameObject* go = world.CreateObject(o.name);
            go->constructing = true;
            made[i] = go;
            go->tag = o.tag;
            go->layer = o.layer;
            go->activeSelf = o.active;
            // An object whose parent lies before the range counts as a root: with first at 2,
            // parent 1 qualifies. The negative test must come first, because -1 cast to size_t is
            // huge and would pass for a parent inside the range.
            const bool isRoot = o.parent < 0 || static_cast<std::size_t>(o.parent) < first;
            if (isRoot) {
                // Recorded before any component is added, so a throw further down still finds this
                // root to discard.
                createdRoots.push_back(go);
                go->activeInHierarchy = o.active;
                if (parent) {
                    go->transform->SetParent(parent, false);
                    go->activeInHierarchy = o.active && parent->gameObject->ActiveInHierarchy();
                }
                go->transform->SetLocalScale(o.scale);
                // A given position replaces the file's position and rotation together; the scale
                // still comes from the file. Without one, the rotation argument is ignored.
                if (position) {
                    go->transform->SetPosition(*position);
                    go->transform->SetRotation(rotation);
                } else {
                    go->transform->SetLocalPosition(o.position);
                    go->transform->SetLocalRotation(o.rotation);
                }
                if (!isScene) go->name = o.name + "(Clone)";
            } else {
                // Already made, because parents precede children in the list. Both sides of the
                // link are set by hand, and appending in list order keeps the children in file
                // order.
                GameObject* p = made[static_cast<std::size_t>(o.parent)];
                go->transform->parent = p->transform;
                p->transform->children.push_back(go->transform);
                go->activeInHierarchy = o.active && p->activeInHierarchy;
                go->transform->SetLocalPosition(o.position);
                go->transform->SetLocalRotation(o.rotation);
                go->transform->SetLocalScale(o.scale);
            }
            // The map belongs to this one build, so two copies of a template do not see each
            // other's ids.
            if (!o.id.empty()) ctx.ids[o.id] = go;
            for (const ComponentDesc& cd : o.components) {
                Component* c = go->AddComponent(*cd.type);
                if (!c) throw LoadError(o.path + ": could not create " + cd.type->name);
                c->enabled = cd.enabled;
                for (const FieldValue& fv : cd.fields) {
                    // Set before reading so that a throw from read is logged with the path of this
                    // value.
                    ctx.path = fv.path;
                    fv.field->read(*c, *fv.value, ctx);
                }
            }
        }
        // Waits until the loop is done because a field may name an object that comes later in the
        // file. It stays inside the try so that a broken reference also discards the copy.
        ctx.ResolveReferences();
    } catch (const std::exception& e) {
        Debug::LogError(file + ": " + ctx.path + ": " + e.what());
        // Discarding the roots is enough to list, as the other objects made here hang below one of
        // them.
        for (GameObject* r : createdRoots) world.Discard(*r);
        return false;
    }
    madeRoots = createdRoots;
    return true;
}

// Needs exactly one root, which Compile ensures for files that are not scenes; front() depends on
// it. Returns null when the build fails.
GameObject* Template::Instantiate(Transform* parent) const {
    std::vector<GameObject*> made;
    if (!Build(0, objects.size(), std::nullopt, 0.0f, parent, made)) return nullptr;
    World::Current().Activate(*made.front());
    return made.front();
}

GameObject* Template::Instantiate(Vector3 position, float rotation, Transform* parent) const {
    std::vector<GameObject*> made;
    if (!Build(0, objects.size(), position, rotation, parent, made)) return nullptr;
    World::Current().Activate(*made.front());
    return made.front();
}

// All roots are built before the first is activated, so references between roots are already set.
// A scene with no roots succeeds.
bool Template::InstantiateScene() const {
    std::vector<GameObject*> made;
    if (!Build(0, objects.size(), std::nullopt, 0.0f, nullptr, made)) return false;
    for (GameObject* root : made) World::Current().Activate(*root);
    return true;
}

// Works in two passes: the first copies the tree and records original-to-copy pairs, the second
// copies field values. It reads the live state, so changes made since the original was created
// carry over.
GameObject* Template::CloneLive(const GameObject& original, Vector3 position, float rotation, Transform* parent) {
    World& world = World::Current();
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = nullptr;
    // Depth-first over the original, copying objects, nodes and components.
    struct Item {
        const GameObject* src;
        GameObject* parentCopy;
    };
    std::vector<Item> stack{{&original, nullptr}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const GameObject* src = item.src;
        GameObject* go = world.CreateObject(src->name);
        go->constructing = true;
        go->tag = src->tag;
        go->layer = src->layer;
        go->activeSelf = src->activeSelf;
        // A null parentCopy marks the top object, which takes the caller's position and rotation
        // but keeps the original's local scale.
        if (!item.parentCopy) {
            root = go;
            go->name = src->name + "(Clone)";
            go->activeInHierarchy = src->activeSelf;
            if (parent) {
                go->transform->SetParent(parent, false);
                go->activeInHierarchy = src->activeSelf && parent->gameObject->ActiveInHierarchy();
            }
            go->transform->SetLocalScale(src->transform->LocalScale());
            go->transform->SetPosition(position);
            go->transform->SetRotation(rotation);
        } else {
            go->transform->parent = item.parentCopy->transform;
            item.parentCopy->transform->children.push_back(go->transform);
            go->activeInHierarchy = src->activeSelf && item.parentCopy->activeInHierarchy;
            go->transform->SetLocalPosition(src->transform->LocalPosition());
            go->transform->SetLocalRotation(src->transform->LocalRotation());
            go->transform->SetLocalScale(src->transform->LocalScale());
        }
        map.Add(src, go);
        map.Add(src->transform, go->transform);
        for (const auto& c : src->components) {
            // Destroyed components are left out of the map as well as the copy.
            if (c->IsDestroyed()) continue;
            const TypeInfo* type = c->GetTypeInfo();
            Component* copy = type ? go->AddComponent(*type) : nullptr;
            // Unlike Build, which fails the whole copy, this logs a warning and carries on without
            // the component.
            if (!copy) {
                Debug::LogWarning("Instantiate: a component of \"" + src->name + "\" cannot be copied");
                continue;
            }
            copy->enabled = c->IsEnabled();
            map.Add(c.get(), copy);
            pairs.emplace_back(c.get(), copy);
        }
        const auto& kids = src->transform->Children();
        // Pushed in reverse because the stack pops the last one first: children A, B, C are pushed
        // as C, B, A, so A and its subtree are copied first and the sibling order is kept. A
        // destroyed child is skipped with everything below it.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (!(*it)->gameObject->IsDestroyed()) stack.push_back({(*it)->gameObject, go});
    }
    // Must wait until the map is complete, since a field may refer to an object copied later in
    // the walk. The base chain is followed so that inherited fields are copied too.
    for (auto& [src, dst] : pairs)
        for (const TypeInfo* t = dst->GetTypeInfo(); t; t = t->base)
            for (const FieldInfo& f : t->fields) f.copy(*dst, *src, map);
    world.Activate(*root);
    return root;
}

// Looks at string fields and at strings directly inside array fields, not at deeper nesting. Paths
// come back in the order first met.
std::vector<std::string> Template::PicturePaths() const {
    std::vector<std::string> paths;
    const auto add = [&paths](const nlohmann::json& v) {
        if (!v.is_string()) return;
        const std::string& text = v.get_ref<const std::string&>();
        // The ending is matched case-sensitively and needs something before it: "a.png" counts,
        // while ".png" and "a.PNG" do not.
        if (text.size() > 4 && text.compare(text.size() - 4, 4, ".png") == 0 &&
            std::find(paths.begin(), paths.end(), text) == paths.end())
            paths.push_back(text);
    };
    for (const ObjectDesc& object : objects)
        for (const ComponentDesc& component : object.components)
            for (const FieldValue& field : component.fields) {
                if (!field.value) continue;
                add(*field.value);
                if (field.value->is_array())
                    for (const auto& item : *field.value) add(item);
            }
    return paths;
}

// Matches the field name exactly, on whatever component type it occurs. Values that are not
// strings, arrays included, are passed over, and the order is that of first appearance.
std::vector<std::string> Template::FieldTexts(std::string_view fieldName) const {
    std::vector<std::string> texts;
    for (const ObjectDesc& object : objects)
        for (const ComponentDesc& component : object.components)
            for (const FieldValue& field : component.fields) {
                if (!field.value || !field.value->is_string() || !field.field || field.field->name != fieldName)
                    continue;
                const std::string& text = field.value->get_ref<const std::string&>();
                if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
            }
    return texts;
}

}  // namespace Engine
