#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "services/others/SingletonSlot.h"
#include "services/others/TypeName.h"

namespace ZendrikSDK::Others {

/// Base of data-asset singletons: `class AdsSettings : public
/// SingletonScriptableObject<AdsSettings>`. The asset is the data asset named
/// after T at the top of the loadable resources (content/resources/<T>.json),
/// read with T's from_json. Main thread; lives for the process once made.
template <class T>
class SingletonScriptableObject {
public:
    /// T's own type name.
    static std::string FileName() { return TypeName::Of<T>(); }
    /// Where the asset is loaded from: the same as FileName().
    static std::string ResourcePath() { return FileName(); }

    /// The cached asset; on first use the loaded one if the asset exists and
    /// reads as a T, else a new in-memory T that gets OnCreate().
    static T& Instance() {
        return *cachedInstance.Resolve(
            NoLock{}, [](const T&) { return true; }, [] { return Load().release(); }, [] { return new T(); },
            [](T& made) { static_cast<SingletonScriptableObject&>(made).OnCreate(); });
    }

    virtual ~SingletonScriptableObject() = default;

protected:
    SingletonScriptableObject() = default;
    /// Called once on an instance made in memory (not on a loaded asset).
    virtual void OnCreate() {}

private:
    static std::unique_ptr<T> Load() {
        const auto json = Engine::Resources::LoadJson(ResourcePath());
        if (!json) return nullptr;
        if constexpr (requires(const nlohmann::json& j, T& t) { j.get_to(t); }) {
            auto asset = std::make_unique<T>();
            try {
                json->get_to(*asset);
                return asset;
            } catch (const nlohmann::json::exception& e) {
                Engine::Debug::LogWarning("SingletonScriptableObject: asset \"" + ResourcePath() + "\" is not a " +
                                          FileName() + ": " + e.what());
            }
        } else {
            Engine::Debug::LogWarning("SingletonScriptableObject: " + FileName() + " cannot be read from data");
        }
        return nullptr;
    }

    static inline SingletonSlot<T, std::default_delete<T>> cachedInstance;
};

}  // namespace ZendrikSDK::Others
