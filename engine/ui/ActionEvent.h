#pragma once
#include <functional>
#include <vector>

#include "engine/data/FieldCodec.h"
#include "engine/data/MethodArg.h"
#include "engine/data/NamedCall.h"
#include "engine/ui/ActionBinding.h"

namespace Engine {

/// An event with calls bound in data (run by name through the type
/// registry) and listeners added by code. Bindings run first, in order,
/// then listeners in the order they were added. A binding whose target,
/// component or method is missing is skipped with a developer log line.
class ActionEvent {
public:
    std::vector<ActionBinding> bindings;

    /// Returns an id for RemoveListener.
    int AddListener(std::function<void()> listener);
    int AddValueListener(std::function<void(const MethodArg&)> listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners.clear(); }
    std::size_t ListenerCount() const { return listeners.size(); }

    void Invoke() const { Invoke(MethodArg{}); }
    /// Bindings without a fixed argument, and value listeners, receive `value`.
    void Invoke(const MethodArg& value) const;

private:
    std::vector<std::pair<int, std::function<void(const MethodArg&)>>> listeners;
    int nextId = 1;
};

/// Data form: [{"target": "<object id>", "component": "Type", "method": "Name", "arg": 1}, ...]
template <>
struct FieldCodec<ActionEvent> {
    static void Read(const nlohmann::json& v, ActionEvent& out, LoadContext& ctx);
    static void Copy(const ActionEvent& src, ActionEvent& dst, const CloneMap& map);
    /// The calls a data form names, read as Read reads them.
    static std::vector<NamedCall> Calls(const nlohmann::json& v);
};

}  // namespace Engine
