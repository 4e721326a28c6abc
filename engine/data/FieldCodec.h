#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/data/CloneMap.h"
#include "engine/data/EnumNames.h"
#include "engine/data/LoadContext.h"
#include "engine/data/LoadError.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace Engine {

/// How a field type is read from data and carried by a copy. Specialise for
/// new field types; a type with no codec cannot be registered as a field.
template <class F, class Enable = void>
struct FieldCodec;

namespace detail {
[[noreturn]] void BadValue(const nlohmann::json& value, const char* expected);
float ReadFloat(const nlohmann::json& value);
Color ReadColor(const nlohmann::json& value);
// Out of line, so that this header (seen by every registered type) needs no
// complete GameObject.
Transform* NodeOf(GameObject* object);
/// The object's first live component that `matches` accepts, or null.
Component* FirstComponent(GameObject* object, bool (*matches)(const Component&));
}  // namespace detail

template <class F>
struct PlainCopy {
    static void Copy(const F& src, F& dst, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<bool> : PlainCopy<bool> {
    static void Read(const nlohmann::json& v, bool& out, LoadContext&) {
        if (v.is_boolean()) out = v.get<bool>();
        else if (v.is_number_integer()) out = v.get<int>() != 0;
        else detail::BadValue(v, "a boolean");
    }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : PlainCopy<I> {
    static void Read(const nlohmann::json& v, I& out, LoadContext&) {
        if (!v.is_number_integer()) detail::BadValue(v, "an integer");
        out = v.get<I>();
    }
};

template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_floating_point_v<R>>> : PlainCopy<R> {
    static void Read(const nlohmann::json& v, R& out, LoadContext&) { out = static_cast<R>(detail::ReadFloat(v)); }
};

template <>
struct FieldCodec<std::string> : PlainCopy<std::string> {
    static void Read(const nlohmann::json& v, std::string& out, LoadContext&) {
        if (!v.is_string()) detail::BadValue(v, "a text");
        out = v.get<std::string>();
    }
};

template <NamedEnum E>
struct FieldCodec<E> : PlainCopy<E> {
    static void Read(const nlohmann::json& v, E& out, LoadContext&) {
        if (v.is_number_integer()) {
            out = static_cast<E>(v.get<int>());
            return;
        }
        if (v.is_string()) {
            const auto text = v.get<std::string>();
            int i = 0;
            for (std::string_view name : EnumNames<E>::values) {
                if (name == text) {
                    out = static_cast<E>(i);
                    return;
                }
                ++i;
            }
            throw LoadError("unknown value \"" + text + "\"");
        }
        detail::BadValue(v, "a value name");
    }
};

template <>
struct FieldCodec<Vector2> : PlainCopy<Vector2> {
    static void Read(const nlohmann::json& v, Vector2& out, LoadContext&) {
        if (!v.is_array() || v.size() < 2) detail::BadValue(v, "[x, y]");
        out = {detail::ReadFloat(v[0]), detail::ReadFloat(v[1])};
    }
};

template <>
struct FieldCodec<Vector3> : PlainCopy<Vector3> {
    static void Read(const nlohmann::json& v, Vector3& out, LoadContext&) {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) detail::BadValue(v, "[x, y] or [x, y, z]");
        out = {detail::ReadFloat(v[0]), detail::ReadFloat(v[1]), v.size() == 3 ? detail::ReadFloat(v[2]) : 0.0f};
    }
};

template <>
struct FieldCodec<Color> : PlainCopy<Color> {
    static void Read(const nlohmann::json& v, Color& out, LoadContext&) { out = detail::ReadColor(v); }
};

/// References to objects, nodes and components in the same file: the value is
/// the "id" of an object; a component reference takes that object's first
/// component of the field's type. null leaves the reference empty.
template <>
struct FieldCodec<GameObject*> {
    static void Read(const nlohmann::json& v, GameObject*& out, LoadContext& ctx) {
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_string()) detail::BadValue(v, "an object id");
        ctx.DeferReference(v.get<std::string>(), [&out](GameObject* go) { out = go; });
    }
    static void Copy(GameObject* const& src, GameObject*& dst, const CloneMap& map) { dst = map.Map(src); }
};

template <>
struct FieldCodec<Transform*> {
    static void Read(const nlohmann::json& v, Transform*& out, LoadContext& ctx) {
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_string()) detail::BadValue(v, "an object id");
        ctx.DeferReference(v.get<std::string>(), [&out](GameObject* go) { out = detail::NodeOf(go); });
    }
    static void Copy(Transform* const& src, Transform*& dst, const CloneMap& map) { dst = map.Map(src); }
};

template <class C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const nlohmann::json& v, C*& out, LoadContext& ctx) {
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_string()) detail::BadValue(v, "an object id");
        const std::string id = v.get<std::string>();
        ctx.DeferReference(id, [&out, id](GameObject* go) {
            out = dynamic_cast<C*>(
                detail::FirstComponent(go, [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; }));
            if (!out) throw LoadError("object \"" + id + "\" has no component of the referenced type");
        });
    }
    static void Copy(C* const& src, C*& dst, const CloneMap& map) { dst = map.Map(src); }
};

/// Assets (sprites, clips, materials...): a type with a static
/// `std::shared_ptr<A> LoadAsset(const std::string& path)`; the value is the
/// asset's path in content/. Loaders log and give a placeholder when missing.
template <class A>
concept LoadableAsset = requires(const std::string& p) {
    { A::LoadAsset(p) } -> std::convertible_to<std::shared_ptr<A>>;
};

template <LoadableAsset A>
struct FieldCodec<std::shared_ptr<A>> : PlainCopy<std::shared_ptr<A>> {
    static void Read(const nlohmann::json& v, std::shared_ptr<A>& out, LoadContext&) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if (!v.is_string()) detail::BadValue(v, "an asset path");
        out = A::LoadAsset(v.get<std::string>());
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static void Read(const nlohmann::json& v, std::vector<E>& out, LoadContext& ctx) {
        if (!v.is_array()) detail::BadValue(v, "an array");
        out.clear();
        out.resize(v.size());  // sized once: deferred references keep pointing at the elements
        const std::string base = ctx.path;
        for (std::size_t i = 0; i < v.size(); ++i) {
            ctx.path = base + "/" + std::to_string(i);
            FieldCodec<E>::Read(v[i], out[i], ctx);
        }
        ctx.path = base;
    }
    static void Copy(const std::vector<E>& src, std::vector<E>& dst, const CloneMap& map) {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) FieldCodec<E>::Copy(src[i], dst[i], map);
    }
};

}  // namespace Engine
