#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Vector3.h"

namespace Engine {

class GameObject;
class Transform;
struct FieldInfo;
struct NamedCall;
class TypeInfo;

/// A parsed and checked scene or template file (format: docs/content-format.md).
/// Parsing happens once per file (Resources caches the result); a copy only
/// creates objects and sets fields. Every component type and field name is
/// checked when the file is compiled; values and references are checked when
/// a copy is made, and a bad one fails the whole copy with a log line that
/// names the file and the JSON path.
class Template {
public:
    /// Compiles a document; on failure returns nullptr and sets `error`.
    static std::shared_ptr<Template> Compile(std::string file, nlohmann::json document, bool scene, std::string& error);

    /// A copy of the (single) root at its own position and rotation.
    GameObject* Instantiate(Transform* parent = nullptr) const;
    /// A copy with its root at a world position and rotation.
    GameObject* Instantiate(Vector3 position, float rotation, Transform* parent = nullptr) const;
    /// Creates every root of a scene file, all references resolved across them.
    bool InstantiateScene() const;

    /// A copy of a live object tree (registered fields copied, internal
    /// references mapped into the copy).
    static GameObject* CloneLive(const GameObject& original, Vector3 position, float rotation, Transform* parent);

    const std::string& File() const { return file; }
    /// Every picture file ("*.png") the template's fields name, once each.
    std::vector<std::string> PicturePaths() const;
    /// The text values of every field called `fieldName`, once each.
    std::vector<std::string> FieldTexts(std::string_view fieldName) const;
    std::size_t ObjectCount() const { return objects.size(); }
    /// Every call the file's fields name (button click handlers and the like)
    /// that would not run, each as "file: JSON path: why". A call runs when its
    /// target id is an object of this file that holds a component of the named
    /// type (any type when none is named) with the named method; nothing is
    /// created, so a misspelt name is found before anyone clicks.
    std::vector<std::string> UnresolvedCalls() const;
    Vector3 RootPosition() const;

private:
    struct FieldValue {
        const FieldInfo* field;
        const nlohmann::json* value;
        std::string path;
    };
    struct ComponentDesc {
        const TypeInfo* type;
        bool enabled = true;
        std::vector<FieldValue> fields;
    };
    struct ObjectDesc {
        std::string name, tag, id, path;
        int layer = 0;
        bool active = true;
        Vector3 position, scale{1, 1, 1};
        float rotation = 0.0f;
        int parent = -1;
        std::size_t subtreeEnd = 0;
        std::vector<ComponentDesc> components;
    };

    void CompileObject(const nlohmann::json& node, int parent, const std::string& path);
    std::string WhyUnresolved(const NamedCall& call) const;
    bool Build(std::size_t first, std::size_t last, const std::optional<Vector3>& position, float rotation,
               Transform* parent, std::vector<GameObject*>& madeRoots) const;

    std::string file;
    nlohmann::json document;
    std::vector<ObjectDesc> objects;  // depth-first, parent before children
    std::vector<std::size_t> roots;
    bool isScene = false;
};

}  // namespace Engine
