#pragma once
#include <functional>
#include <string>

#include "engine/ui/ActionEvent.h"

namespace Engine {

/// An event that carries a value (a slider's float, a dropdown's index, an
/// input field's text) to data-bound calls and typed listeners.
template <class T>
class ValueEvent {
public:
    ActionEvent calls;

    int AddListener(std::function<void(T)> listener) {
        return calls.AddValueListener([l = std::move(listener)](const MethodArg& a) {
            if (auto* v = std::get_if<T>(&a)) l(*v);
        });
    }
    void RemoveListener(int id) { calls.RemoveListener(id); }
    void RemoveAllListeners() { calls.RemoveAllListeners(); }
    void Invoke(T value) const { calls.Invoke(MethodArg(std::move(value))); }
};

template <class T>
struct FieldCodec<ValueEvent<T>> {
    static void Read(const nlohmann::json& v, ValueEvent<T>& out, LoadContext& ctx) {
        FieldCodec<ActionEvent>::Read(v, out.calls, ctx);
    }
    static void Copy(const ValueEvent<T>& src, ValueEvent<T>& dst, const CloneMap& map) {
        FieldCodec<ActionEvent>::Copy(src.calls, dst.calls, map);
    }
    static std::vector<NamedCall> Calls(const nlohmann::json& v) { return FieldCodec<ActionEvent>::Calls(v); }
};

}  // namespace Engine
