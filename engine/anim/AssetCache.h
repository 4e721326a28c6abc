#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace Engine {

/// Shares one loaded copy of an animation asset per content folder and path
/// while anything still holds it, so a hundred copies of a level template do
/// not parse the same clip a hundred times.
template <class A>
class AssetCache {
public:
    static std::shared_ptr<A> Get(const std::string& path, const std::function<std::shared_ptr<A>()>& load) {
        static std::mutex mutex;
        static std::unordered_map<std::string, std::weak_ptr<A>> entries;
        const std::string key = Resources::ContentDir().string() + "|" + path;
        {
            std::lock_guard lock(mutex);
            if (auto it = entries.find(key); it != entries.end())
                if (auto alive = it->second.lock()) return alive;
        }
        auto loaded = load();  // outside the lock: loading may log or load sprites
        std::lock_guard lock(mutex);
        if (auto it = entries.find(key); it != entries.end())
            if (auto alive = it->second.lock()) return alive;
        entries[key] = loaded;
        return loaded;
    }

    /// The shared copy of the JSON asset at `path`, read by A::FromJson. A
    /// missing or malformed file gives an empty asset named after the path,
    /// with a log line that names the asset's `kind`.
    static std::shared_ptr<A> LoadJson(const std::string& path, std::string_view kind) {
        return Get(path, [&path, kind] {
            auto doc = Resources::LoadJson(path);
            if (!doc) {
                Debug::LogError(std::string(kind) + " \"" + path + "\": not found or malformed");
                auto empty = std::make_shared<A>();
                empty->name = path;
                return empty;
            }
            return A::FromJson(*doc, path);
        });
    }
};

}  // namespace Engine
