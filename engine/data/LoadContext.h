#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class GameObject;

/// State of one load (a template copy or a scene): the file, where in it we
/// are (for error lines), the ids of the objects made so far, and the
/// reference fix-ups that run once every object exists.
class LoadContext {
public:
    explicit LoadContext(std::string fileName) : file(std::move(fileName)) {}

    std::string file;
    std::string path;  // JSON pointer of the value being read
    std::unordered_map<std::string, GameObject*> ids;

    /// Runs `fixup` with the object named `id` after all objects exist.
    void DeferReference(std::string id, std::function<void(GameObject*)> fixup);
    /// Runs the fix-ups; throws LoadError naming the path of a broken reference.
    void ResolveReferences();

private:
    struct Fixup {
        std::string id;
        std::string path;
        std::function<void(GameObject*)> apply;
    };
    std::vector<Fixup> fixups;
};

}  // namespace Engine
