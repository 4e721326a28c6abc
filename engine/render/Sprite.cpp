#include "engine/render/Sprite.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/render/private/SdlRenderer.h"
#include "engine/render/private/TextureBackend.h"
#include "engine/threading/WorkerPool.h"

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

namespace {

// Pictures shared by every renderer that names them: a picture in use stays
// shared (the weak entry), and the most recently loaded ones stay decoded
// after their level goes; older ones are freed, so memory does not grow with
// every level played.
constexpr std::size_t KEPT_SPRITES = 12;

struct SpriteCache {
    std::unordered_map<std::string, std::weak_ptr<Sprite>> shared;
    std::list<std::shared_ptr<Sprite>> recent;  // most recent first
    bool releaseAsked = false;

    void Keep(const std::shared_ptr<Sprite>& sprite) {
        recent.remove(sprite);
        recent.push_front(sprite);
        if (recent.size() > KEPT_SPRITES) recent.pop_back();
        if (shared.size() > 4 * KEPT_SPRITES) std::erase_if(shared, [](const auto& e) { return e.second.expired(); });
    }
};

SpriteCache& Cache() {
    static SpriteCache cache;
    return cache;
}

// Pictures decoded ahead on workers, waiting for their first LoadAsset.
struct Decoded {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Texture2D>> ready;
    std::unordered_set<std::string> pending;
};

Decoded& Ahead() {
    static Decoded* decoded = new Decoded;  // workers may finish during exit
    return *decoded;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::LoadAsset(const std::string& path) {
    SpriteCache& cache = Cache();
    if (auto it = cache.shared.find(path); it != cache.shared.end()) {
        if (auto sprite = it->second.lock()) {
            cache.Keep(sprite);
            return sprite;
        }
    }
    std::shared_ptr<Texture2D> texture;
    bool decodedAhead = false;
    {
        Decoded& ahead = Ahead();
        std::lock_guard lock(ahead.mutex);
        if (auto it = ahead.ready.find(path); it != ahead.ready.end()) {
            texture = std::move(it->second);
            ahead.ready.erase(it);
            decodedAhead = texture != nullptr;
        }
        ahead.pending.erase(path);  // a decode still running is not waited for
    }
    if (!decodedAhead) {
        const std::filesystem::path file = FindFile(path);
        texture = file.empty() ? nullptr : Texture2D::LoadFromFile(file);
    }
    if (!texture) Debug::LogError("sprite \"" + path + "\": not found, showing the placeholder");
    auto sprite = Create(std::move(texture));
    sprite->name = path;
    cache.shared[path] = sprite;
    cache.Keep(sprite);
    return sprite;
}

void Sprite::DecodeAhead(const std::vector<std::string>& paths) {
    SpriteCache& cache = Cache();
    {
        // What an earlier call decoded and nobody asked for is dropped: at most one level is held ahead.
        Decoded& ahead = Ahead();
        std::lock_guard lock(ahead.mutex);
        std::erase_if(ahead.ready, [&paths](const auto& entry) {
            return std::find(paths.begin(), paths.end(), entry.first) == paths.end();
        });
    }
    for (const std::string& path : paths) {
        if (auto it = cache.shared.find(path); it != cache.shared.end() && !it->second.expired()) continue;
        const std::filesystem::path file = FindFile(path);
        if (file.empty()) continue;  // LoadAsset logs it when it is used
        {
            Decoded& ahead = Ahead();
            std::lock_guard lock(ahead.mutex);
            if (ahead.ready.count(path) || !ahead.pending.insert(path).second) continue;
        }
        WorkerPool::Run([path, file] {
            auto texture = Texture2D::LoadFromFile(file);
            Decoded& ahead = Ahead();
            std::lock_guard lock(ahead.mutex);
            // Dropped when LoadAsset already decoded it itself.
            if (ahead.pending.erase(path) && texture) ahead.ready[path] = std::move(texture);
        });
    }
}

void Sprite::ReleaseUnusedAtFrameEnd() { Cache().releaseAsked = true; }

int Sprite::ReleaseUnusedIfAsked() {
    SpriteCache& cache = Cache();
    if (!cache.releaseAsked) return 0;
    cache.releaseAsked = false;
    // Held by the list alone: no renderer, mask or particle system shows it.
    const auto released =
        std::erase_if(cache.recent, [](const std::shared_ptr<Sprite>& s) { return s.use_count() == 1; });
    std::erase_if(cache.shared, [](const auto& e) { return e.second.expired(); });
    return static_cast<int>(released);
}

bool Sprite::HeldAhead(const std::string& path) {
    Decoded& ahead = Ahead();
    std::lock_guard lock(ahead.mutex);
    return ahead.ready.count(path) != 0 || ahead.pending.count(path) != 0;
}

int Sprite::UploadDecodedAhead(int count) {
    SdlRenderer* renderer = SdlRenderer::Current();
    if (!renderer || count <= 0) return 0;
    std::vector<std::shared_ptr<Texture2D>> waiting;
    {
        Decoded& ahead = Ahead();
        std::lock_guard lock(ahead.mutex);
        for (const auto& [path, texture] : ahead.ready)
            if (texture && !TextureBackend::IsUploaded(*texture, *renderer)) {
                waiting.push_back(texture);
                if (static_cast<int>(waiting.size()) >= count) break;
            }
    }
    // Outside the lock: the upload is the slow part, and workers keep finishing.
    for (const auto& texture : waiting) TextureBackend::Acquire(*texture, *renderer);
    return static_cast<int>(waiting.size());
}

}  // namespace Engine
