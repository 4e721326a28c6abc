/*
 * Runs the calls held in an event and converts them from their JSON form. Reading fills each
 * binding at once except for its target, which a deferred fix-up sets later; copying remaps the
 * targets through the clone map. Malformed data goes to detail::BadValue, while a call that can't
 * be resolved when the event is invoked is only logged, and the calls after it still run.
 */
#include "engine/ui/ActionEvent.h"

#include "engine/core/GameObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

namespace Engine {
namespace {

std::string Describe(const ActionBinding& b) {
    return (b.component.empty() ? std::string("?") : b.component) + "." + b.method;
}

void Run(const ActionBinding& b, const MethodArg& value) {
    GameObject* go = b.target.Get();
    if (!go) {
        Debug::LogWarning("event call " + Describe(b) + ": the target object is missing or destroyed");
        return;
    }
    // Null here means that any component type will do. An unknown name must therefore stop below,
    // or its null would widen the search to all components.
    const TypeInfo* wanted = b.component.empty() ? nullptr : TypeRegistry::Find(b.component);
    if (!b.component.empty() && !wanted) {
        Debug::LogWarning("event call " + Describe(b) + ": no component type named \"" + b.component + "\"");
        return;
    }
    // The first live component, in component order, whose type offers the method gets the call;
    // the return keeps a second match from running too.
    for (const auto& c : go->Components()) {
        const TypeInfo* type = c->GetTypeInfo();
        if (c->IsDestroyed() || !type) continue;
        const MethodInfo* m = type->FindCall(wanted, b.method);
        if (!m) continue;
        // A fixed argument wins over the invoked value: with arg 5 and value 2 the method gets 5.
        m->call(*c, std::holds_alternative<std::monostate>(b.arg) ? value : b.arg);
        return;
    }
    Debug::LogWarning("event call " + Describe(b) + ": object \"" + go->name + "\" has no such method");
}

// A null target counts as absent, so it is neither type-checked nor deferred.
bool NamesTarget(const nlohmann::json& e) { return e.contains("target") && !e["target"].is_null(); }

// One entry of the data form (a malformed one throws LoadError).
NamedCall ReadCall(const nlohmann::json& e) {
    if (!e.is_object() || !e.contains("method") || !e["method"].is_string())
        detail::BadValue(e, "{\"target\", \"component\", \"method\"}");
    NamedCall call;
    call.method = e["method"].get<std::string>();
    if (e.contains("component")) {
        if (!e["component"].is_string()) detail::BadValue(e["component"], "a component type name");
        call.component = e["component"].get<std::string>();
    }
    if (NamesTarget(e)) {
        if (!e["target"].is_string()) detail::BadValue(e["target"], "an object id");
        call.target = e["target"].get<std::string>();
    }
    return call;
}

MethodArg ReadArg(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    // Must come before is_number, which is also true for integers: 1 stays an int, 1.5 becomes a
    // float.
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_number()) return v.get<float>();
    if (v.is_string()) return v.get<std::string>();
    // An explicit null reads like a missing arg, so the method then receives the invoked value.
    if (v.is_null()) return std::monostate{};
    detail::BadValue(v, "a number, boolean or text argument");
}

}  // namespace

int ActionEvent::AddListener(std::function<void()> listener) {
    // The wrapper drops the value, so both kinds of listener share one list, one order and one run
    // of ids.
    return AddValueListener([l = std::move(listener)](const MethodArg&) { l(); });
}

int ActionEvent::AddValueListener(std::function<void(const MethodArg&)> listener) {
    listeners.emplace_back(nextId, std::move(listener));
    // Ids only count up, so an old id can't remove a listener added later.
    return nextId++;
}

void ActionEvent::RemoveListener(int id) {
    std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
}

void ActionEvent::Invoke(const MethodArg& value) const {
    // Copies: a call may add or remove listeners, or destroy this event's owner.
    const auto bound = bindings;
    const auto calls = listeners;
    for (const ActionBinding& b : bound) Run(b, value);
    // A listener removed during this round still runs in it, and one added waits for the next
    // Invoke.
    for (const auto& l : calls) l.second(value);
}

void FieldCodec<ActionEvent>::Read(const nlohmann::json& v, ActionEvent& out, LoadContext& ctx) {
    if (!v.is_array()) detail::BadValue(v, "an array of calls");
    // Clearing first gives fresh entries; otherwise an old arg or target would survive where the
    // data names none.
    out.bindings.clear();
    out.bindings.resize(v.size());  // sized once: fix-ups keep pointing at the entries
    for (std::size_t i = 0; i < v.size(); ++i) {
        const nlohmann::json& e = v[i];
        NamedCall call = ReadCall(e);
        ActionBinding& b = out.bindings[i];
        b.method = std::move(call.method);
        b.component = std::move(call.component);
        if (e.contains("arg")) b.arg = ReadArg(e["arg"]);
        // The fix-up holds a reference into the vector, so the bindings must not be resized or
        // destroyed before it runs.
        if (NamesTarget(e)) ctx.DeferReference(call.target, [&b](GameObject* go) { b.target = go; });
    }
}

std::vector<NamedCall> FieldCodec<ActionEvent>::Calls(const nlohmann::json& v) {
    if (!v.is_array()) detail::BadValue(v, "an array of calls");
    std::vector<NamedCall> calls;
    for (const nlohmann::json& e : v) calls.push_back(ReadCall(e));
    return calls;
}

// Plain assignment leaves the targets pointing at the source's objects, so each is then mapped.
// Listeners added by code are not copied.
void FieldCodec<ActionEvent>::Copy(const ActionEvent& src, ActionEvent& dst, const CloneMap& map) {
    dst.bindings = src.bindings;
    for (std::size_t i = 0; i < src.bindings.size(); ++i)
        dst.bindings[i].target = map.Map(src.bindings[i].target.Get());
}

}  // namespace Engine
