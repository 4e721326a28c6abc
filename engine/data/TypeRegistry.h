#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "engine/core/DefaultFactory.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/TypeInfo.h"

namespace Engine {

template <class T>
class TypeBuilder;

/// Every component type that data can name. Each type describes itself in a
/// static RegisterType() defined beside it; each library's start-up function
/// calls those once, bases before the types that name them:
///   void LevelManager::RegisterType() {
///       TypeRegistry::Register<LevelManager>("LevelManager")
///           .Field("mode", &LevelManager::mode)
///           .Method("ShowSuccess", &LevelManager::ShowSuccess);
///   }
class TypeRegistry {
public:
    template <class T>
    static TypeBuilder<T> Register(std::string name);
    /// Adds to a type registered before (fields that other libraries keep
    /// for it); its name, fields and operations so far stay.
    template <class T>
    static TypeBuilder<T> Extend();

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(const std::type_info& type);
    template <class T>
    static const TypeInfo* Of() {
        return Find(typeid(T));
    }

    /// Used by AddComponent for types nobody registered (tests' own types).
    static const TypeInfo* Ensure(const std::type_info& type, std::unique_ptr<Component> (*factory)());

private:
    template <class T>
    friend class TypeBuilder;
    static TypeInfo& Slot(const std::type_info& type, const std::string& name);
    static TypeInfo& Existing(const std::type_info& type, std::unique_ptr<Component> (*factory)());
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : type(info) {}

    /// Fields registered on a base class are found through the base.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        type.base = TypeRegistry::Of<B>();
        return *this;
    }

    template <class F, class Owner>
    TypeBuilder& Field(std::string name, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const nlohmann::json& v, LoadContext& ctx) {
            FieldCodec<F>::Read(v, static_cast<T&>(c).*member, ctx);
        };
        f.copy = [member](Component& dst, const Component& src, const CloneMap& map) {
            FieldCodec<F>::Copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, map);
        };
        if constexpr (requires(const nlohmann::json& v) { FieldCodec<F>::Calls(v); })
            f.calls = [](const nlohmann::json& v) { return FieldCodec<F>::Calls(v); };
        type.fields.push_back(std::move(f));
        return *this;
    }

    /// A field kept outside T's own members: `place(T&)` gives its place in
    /// a T (and may make it there on first use).
    template <class Place>
    TypeBuilder& FieldAt(std::string name, Place place) {
        using F = std::remove_reference_t<std::invoke_result_t<Place&, T&>>;
        FieldInfo f;
        f.name = std::move(name);
        f.read = [place](Component& c, const nlohmann::json& v, LoadContext& ctx) {
            FieldCodec<F>::Read(v, place(static_cast<T&>(c)), ctx);
        };
        // The source is only read; `place` takes it mutable because it may make the part.
        f.copy = [place](Component& dst, const Component& src, const CloneMap& map) {
            FieldCodec<F>::Copy(place(const_cast<T&>(static_cast<const T&>(src))), place(static_cast<T&>(dst)), map);
        };
        if constexpr (requires(const nlohmann::json& v) { FieldCodec<F>::Calls(v); })
            f.calls = [](const nlohmann::json& v) { return FieldCodec<F>::Calls(v); };
        type.fields.push_back(std::move(f));
        return *this;
    }

    /// An operation data can call: no argument, or one int, float, bool or text.
    template <class Owner>
    TypeBuilder& Method(std::string name, void (Owner::*method)()) {
        type.methods.push_back(
            {std::move(name), [method](Component& c, const MethodArg&) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    template <class Owner, class A>
    TypeBuilder& Method(std::string name, void (Owner::*method)(A)) {
        using Arg = std::decay_t<A>;
        type.methods.push_back({std::move(name), [method](Component& c, const MethodArg& arg) {
                                    Arg value{};
                                    if (auto* p = std::get_if<Arg>(&arg)) value = *p;
                                    else if constexpr (std::is_arithmetic_v<Arg>) {
                                        if (auto* i = std::get_if<int>(&arg)) value = static_cast<Arg>(*i);
                                        else if (auto* f = std::get_if<float>(&arg)) value = static_cast<Arg>(*f);
                                    }
                                    (static_cast<T&>(c).*method)(value);
                                }});
        return *this;
    }

    const TypeInfo& Info() const { return type; }

private:
    TypeInfo& type;
};

template <class T>
TypeBuilder<T> TypeRegistry::Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = Slot(typeid(T), name);
    info.create = &DefaultFactory<T>;
    info.isInstance = [](const Component& c) { return typeid(c) == typeid(T); };
    info.fields.clear();
    info.methods.clear();
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> TypeRegistry::Extend() {
    static_assert(std::is_base_of_v<Component, T>);
    return TypeBuilder<T>(Existing(typeid(T), &DefaultFactory<T>));
}

}  // namespace Engine
