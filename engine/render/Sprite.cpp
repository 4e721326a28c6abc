#include "engine/render/Sprite.h"

#include <filesystem>
#include <unordered_map>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"

namespace Engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    auto sprite = std::make_shared<Sprite>();
    if (!texture) {
        texture = Texture2D::Placeholder();
        rect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
        sprite->placeholder = true;
    }
    sprite->texture = std::move(texture);
    sprite->rect = rect;
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
    if (!texture) return Create(nullptr, {});
    const Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return Create(std::move(texture), whole);
}

std::filesystem::path Sprite::FindFile(const std::string& path) {
    std::filesystem::path file = Resources::FindAsset(path);
    if (file.empty() && std::filesystem::path(path).extension().empty()) file = Resources::FindAsset(path + ".png");
    return file;
}

std::shared_ptr<Sprite> Sprite::LoadAsset(const std::string& path) {
    // Pictures are shared by every renderer that names them; code that edits
    // pixels makes its own texture first.
    static std::unordered_map<std::string, std::shared_ptr<Sprite>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;

    const std::filesystem::path file = FindFile(path);
    std::shared_ptr<Texture2D> texture = file.empty() ? nullptr : Texture2D::LoadFromFile(file);
    if (!texture) Debug::LogError("sprite \"" + path + "\": not found, showing the placeholder");
    auto sprite = Create(std::move(texture));
    sprite->name = path;
    cache[path] = sprite;
    return sprite;
}

}  // namespace Engine
