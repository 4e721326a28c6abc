#include "engine/render/private/SdlMaskCompositor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Color32.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/private/SdlDraw.h"
#include "engine/render/private/SdlRenderer.h"

namespace Engine {

SdlMaskCompositor::SdlMaskCompositor(SdlRenderer& r, const Camera& cam, std::vector<SpriteMask*> maskList)
    : renderer(r), camera(cam), masks(std::move(maskList)) {}

void SdlMaskCompositor::Clear(bool whole, int grow) {
    SDL_Renderer* n = renderer.Native();
    SDL_SetRenderDrawBlendMode(n, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(n, 0, 0, 0, 0);
    if (whole) {
        SDL_RenderClear(n);
    } else if (hasMaskBounds) {
        const SDL_Rect rect = Grown({maskX0, maskY0, maskX1 - maskX0, maskY1 - maskY0}, grow);
        SDL_RenderFillRect(n, &rect);
    }
}

SDL_Rect SdlMaskCompositor::Grown(const SDL_Rect& rect, int by) const {
    const int x0 = std::max(0, rect.x - by), y0 = std::max(0, rect.y - by);
    const int x1 = std::min(renderer.Width(), rect.x + rect.w + by);
    const int y1 = std::min(renderer.Height(), rect.y + rect.h + by);
    return {x0, y0, x1 - x0, y1 - y0};
}

void SdlMaskCompositor::MeasureMasks() {
    measured = true;
    float lowest = 1.0f;
    std::uint64_t key = 14695981039346656037ull;
    const auto fold = [&key](const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) key = (key ^ b[i]) * 1099511628211ull;
    };
    for (SpriteMask* m : masks) {
        if (!m->sprite) continue;
        lowest = std::min(lowest, m->alphaCutoff);
        const Vector3 s = m->transform->LossyScale();
        SDL_FRect box;
        if (!SdlDraw::WorldSpriteBox(renderer, *m->sprite, camera,
                                     {m->transform->Position(), {s.x, s.y}, m->transform->Rotation()}, box))
            continue;
        const Sprite& sp = *m->sprite;
        const std::uint64_t ids[2] = {sp.texture->ContentId(), sp.texture->ContentVersion()};
        const float shape[12] = {box.x, box.y,     box.w,     box.h,         m->transform->Rotation(), s.x,
                                 s.y,   sp.rect.x, sp.rect.y, sp.rect.width, sp.rect.height,           m->alphaCutoff};
        fold(ids, sizeof ids);
        fold(shape, sizeof shape);
        const int x0 = std::max(0, static_cast<int>(std::floor(box.x)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(box.y)) - 1);
        const int x1 = std::min(renderer.Width(), static_cast<int>(std::ceil(box.x + box.w)) + 1);
        const int y1 = std::min(renderer.Height(), static_cast<int>(std::ceil(box.y + box.h)) + 1);
        if (x1 <= x0 || y1 <= y0) continue;
        if (!hasMaskBounds) maskX0 = x0, maskY0 = y0, maskX1 = x1, maskY1 = y1;
        else
            maskX0 = std::min(maskX0, x0), maskY0 = std::min(maskY0, y0), maskX1 = std::max(maskX1, x1),
            maskY1 = std::max(maskY1, y1);
        hasMaskBounds = true;
    }
    cutoff = Color32::ToByte(std::max(0.0f, lowest));
    maskKey = key;
}

void SdlMaskCompositor::DrawCoverage(bool inside) {
    if (!measured) MeasureMasks();
    coverageReady = true;
    coverageWhole = !inside;
    hardMaskReady = false;
    if (renderer.IsRecording()) {
        renderer.RecordValue('C');
        renderer.RecordValue(cutoff);
        for (SpriteMask* m : masks) {
            if (!m->sprite) continue;
            const Vector3 s = m->transform->LossyScale();
            SdlDraw::WorldSprite(renderer, *m->sprite, camera,
                                 {m->transform->Position(), {s.x, s.y}, m->transform->Rotation()}, Color::White(),
                                 nullptr);
        }
        return;
    }
    SDL_Renderer* n = renderer.Native();
    // The first inside run on the GPU cuts its remembered pixels straight
    // into the hard mask (see FinishGroup): the coverage is drawn where the
    // composite is kept, so the driver works on one target fewer.
    coverageInShown = inside && firstRun && pixelsKey != 0 && OnGpu();
    coverageTarget = coverageInShown ? renderer.Scratch(3) : renderer.Scratch(1);
    SDL_SetRenderTarget(n, coverageTarget);
    // An inside run reads nothing outside the masks' rectangle: only it is
    // cleared (a pixel wider in the shown target, see FinishGroup).
    Clear(coverageWhole, coverageInShown ? 1 : 0);
    for (SpriteMask* m : masks) {
        if (!m->sprite) continue;
        const Vector3 s = m->transform->LossyScale();
        SdlDraw::WorldSprite(renderer, *m->sprite, camera,
                             {m->transform->Position(), {s.x, s.y}, m->transform->Rotation()}, Color::White(), nullptr);
    }
    if (const SdlRenderer::MaskBlendModes* modes = renderer.GpuMaskModes()) MakeHardMask(*modes);
}

bool SdlMaskCompositor::BeginGroup(bool inside, std::uint64_t runKey) {
    hasBounds = false;
    replaying = false;
    pixelsCached = false;
    runCacheKey = pixelsKey = 0;
    finished = false;
    const int index = runIndex++;
    firstRun = index == 0;
    if (renderer.IsRecording()) {
        if (!coverageReady) DrawCoverage(inside);
        renderer.RecordValue('G');
        return true;
    }
    if (!measured) MeasureMasks();
    if (index == 0 && runKey != 0) {
        runCacheKey = (runKey ^ maskKey) * 1099511628211ull + (inside ? 1 : 2);
        const SdlRenderer::MaskRun& last = renderer.LastMaskRun();
        if (last.valid && last.key == runCacheKey) {
            replaying = true;
            return false;
        }
        if (inside) {
            pixelsKey = runKey * 1099511628211ull + 7;
            const SdlRenderer::MaskRunPixels& pixels = renderer.LastMaskRunPixels();
            if (pixels.valid && pixels.key == pixelsKey) {
                pixelsCached = true;
                if (!coverageReady) DrawCoverage(inside);
                return false;
            }
        }
    }
    if (!coverageReady) DrawCoverage(inside);
    SDL_Renderer* n = renderer.Native();
    if (!inside && !coverageWhole) {
        // An outside run reads the coverage everywhere.
        coverageReady = false;
        DrawCoverage(false);
    }
    SDL_SetRenderTarget(n, GroupTarget());
    // A run remembered whole is read over all its bounds, so all is cleared.
    Clear(!inside || pixelsKey != 0);
    return true;
}

void SdlMaskCompositor::AddBounds(const SDL_FRect& box) {
    const int x0 = std::max(0, static_cast<int>(std::floor(box.x))),
              y0 = std::max(0, static_cast<int>(std::floor(box.y)));
    const int x1 = std::min(renderer.Width(), static_cast<int>(std::ceil(box.x + box.w)) + 1);
    const int y1 = std::min(renderer.Height(), static_cast<int>(std::ceil(box.y + box.h)) + 1);
    if (x1 <= x0 || y1 <= y0) return;
    if (!hasBounds) minX = x0, minY = y0, maxX = x1, maxY = y1;
    else minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    hasBounds = true;
}

int SdlMaskCompositor::EndGroup(bool inside, int drawn) {
    if (renderer.IsRecording()) {
        renderer.RecordValue(inside ? 'I' : 'O');
        return drawn;
    }
    if (OnGpu()) {
        const int shown = FinishGroup(inside, drawn);
        ShowFinished();
        return shown;
    }
    SDL_Renderer* n = renderer.Native();
    SdlRenderer::MaskRun& last = renderer.LastMaskRun();
    if (replaying) {
        replaying = false;
        if (last.hasRect) {
            const SDL_FRect dst{static_cast<float>(last.rect.x), static_cast<float>(last.rect.y),
                                static_cast<float>(last.rect.w), static_cast<float>(last.rect.h)};
            SDL_RenderCopyF(n, renderer.Scratch(2), &last.rect, &dst);
        }
        return last.drawn;
    }
    // This run's composite replaces what the scratch texture held.
    SdlRenderer::MaskRunPixels& remembered = renderer.LastMaskRunPixels();
    if (pixelsCached) {
        drawn = RestoreRememberedRun(remembered);
    } else if (pixelsKey != 0) {
        RememberRun(remembered, drawn);
        if (hasBounds) {
            remembered.pixels.resize(static_cast<std::size_t>(remembered.rect.w) * remembered.rect.h * 4);
            SDL_RenderReadPixels(n, &remembered.rect, SDL_PIXELFORMAT_RGBA32, remembered.pixels.data(),
                                 remembered.rect.w * 4);
        }
    }
    // Read afresh when just drawn, so both ways are checked against each other.
    const bool fromRemembered = pixelsCached;
    last = {runCacheKey != 0, runCacheKey, false, {0, 0, 0, 0}, drawn};
    if (inside && hasBounds) {
        // Outside every glass nothing of an inside run shows (and blending
        // nothing changes nothing): only the glasses' rectangle is composited.
        if (!hasMaskBounds) hasBounds = false;
        minX = std::max(minX, maskX0), minY = std::max(minY, maskY0);
        maxX = std::min(maxX, maskX1), maxY = std::min(maxY, maskY1);
        if (maxX <= minX || maxY <= minY) hasBounds = false;
    }
    if (!hasBounds) {
        SDL_SetRenderTarget(n, nullptr);
        return drawn;
    }
    const SDL_Rect rect{minX, minY, maxX - minX, maxY - minY};
    const std::size_t count = static_cast<std::size_t>(rect.w) * rect.h * 4;
    group.resize(count);
    cover.resize(count);
    if (fromRemembered) {
        const SDL_Rect& all = remembered.rect;
        for (int row = 0; row < rect.h; ++row) {
            const std::size_t from = (static_cast<std::size_t>(rect.y - all.y + row) * all.w + (rect.x - all.x)) * 4;
            std::copy_n(remembered.pixels.begin() + static_cast<std::ptrdiff_t>(from), rect.w * 4,
                        group.begin() + static_cast<std::ptrdiff_t>(row) * rect.w * 4);
        }
    } else {
        SDL_RenderReadPixels(n, &rect, SDL_PIXELFORMAT_RGBA32, group.data(), rect.w * 4);
    }
    SDL_SetRenderTarget(n, renderer.Scratch(1));
    SDL_RenderReadPixels(n, &rect, SDL_PIXELFORMAT_RGBA32, cover.data(), rect.w * 4);
    SDL_SetRenderTarget(n, nullptr);
    // The run was blended onto transparent black, so its colours are
    // premultiplied: cut by the mask, then divide the alpha back out.
    for (std::size_t i = 0; i < count; i += 4) {
        const bool covered = cover[i + 3] > cutoff;
        const std::uint8_t a = group[i + 3];
        if (covered != inside || a == 0) {
            group[i] = group[i + 1] = group[i + 2] = group[i + 3] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            group[i + c] = static_cast<std::uint8_t>(std::min(255, (group[i + c] * 255 + a / 2) / a));
    }
    SDL_Texture* out = renderer.Scratch(2);
    SDL_UpdateTexture(out, &rect, group.data(), rect.w * 4);
    const SDL_FRect dst{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                        static_cast<float>(rect.h)};
    SDL_RenderCopyF(n, out, &rect, &dst);
    if (runCacheKey != 0) {
        last.hasRect = true;
        last.rect = rect;
    }
    return drawn;
}

int SdlMaskCompositor::RestoreRememberedRun(const SdlRenderer::MaskRunPixels& remembered) {
    hasBounds = remembered.hasRect;
    minX = remembered.rect.x, minY = remembered.rect.y;
    maxX = remembered.rect.x + remembered.rect.w, maxY = remembered.rect.y + remembered.rect.h;
    return remembered.drawn;
}

void SdlMaskCompositor::RememberRun(SdlRenderer::MaskRunPixels& remembered, int drawn) {
    remembered.valid = true;
    remembered.key = pixelsKey;
    remembered.hasRect = hasBounds;
    remembered.drawn = drawn;
    if (hasBounds) remembered.rect = {minX, minY, maxX - minX, maxY - minY};
}

bool SdlMaskCompositor::OnGpu() const { return !renderer.IsRecording() && renderer.GpuMaskModes() != nullptr; }

SDL_Texture* SdlMaskCompositor::GroupTarget() const {
    if (!OnGpu()) return renderer.Scratch(0);
    // The first run keeps its own targets: its composite is shown again next
    // frame, and its own pixels serve a moving glass.
    if (!firstRun) return renderer.Scratch(0);
    return pixelsKey != 0 ? renderer.Scratch(4) : renderer.Scratch(3);
}

void SdlMaskCompositor::MakeHardMask(const SdlRenderer::MaskBlendModes& modes) {
    hardMaskReady = true;
    if (!hasMaskBounds) return;
    SDL_Renderer* n = renderer.Native();
    const SDL_Rect m{maskX0, maskY0, maskX1 - maskX0, maskY1 - maskY0};
    // Coverage above the cutoff is at least 1 after the subtraction, and
    // eight doublings saturate that to 255 while 0 stays 0: the same test as
    // `coverage > cutoff`. Only fills of the coverage target itself, so the
    // driver never waits for it to be drawn before reading it.
    SDL_SetRenderTarget(n, coverageTarget);
    SDL_SetRenderDrawColor(n, 0, 0, 0, cutoff);
    SDL_SetRenderDrawBlendMode(n, modes.subtract);
    SDL_RenderFillRect(n, &m);
    SDL_SetRenderDrawColor(n, 255, 255, 255, 255);
    SDL_SetRenderDrawBlendMode(n, modes.doubleAlpha);
    constexpr int DOUBLINGS = 8;
    for (int i = 0; i < DOUBLINGS; ++i) SDL_RenderFillRect(n, &m);
}

void SdlMaskCompositor::CopyRect(SDL_Texture* from, const SDL_Rect& rect, SDL_BlendMode mode) {
    SDL_SetTextureBlendMode(from, mode);
    SDL_RenderCopy(renderer.Native(), from, &rect, &rect);
}

int SdlMaskCompositor::FinishGroup(bool inside, int drawn) {
    const SdlRenderer::MaskBlendModes& modes = *renderer.GpuMaskModes();
    SDL_Renderer* n = renderer.Native();
    SdlRenderer::MaskRun& last = renderer.LastMaskRun();
    SDL_Texture* shown = renderer.Scratch(3);
    finished = false;
    if (replaying) {
        replaying = false;
        SDL_SetRenderTarget(n, nullptr);
        finished = last.hasRect;
        finishedFrom = shown;
        finishedRect = last.rect;
        return last.drawn;
    }
    SdlRenderer::MaskRunPixels& remembered = renderer.LastMaskRunPixels();
    if (pixelsCached) {
        drawn = RestoreRememberedRun(remembered);
    } else if (pixelsKey != 0) {
        // The run's own pixels stay in their target (scratch 4) for the next frames.
        RememberRun(remembered, drawn);
        std::vector<std::uint8_t>().swap(remembered.pixels);
    }
    last = {runCacheKey != 0, runCacheKey, false, {0, 0, 0, 0}, drawn};
    if (inside && hasBounds) {
        if (!hasMaskBounds) hasBounds = false;
        minX = std::max(minX, maskX0), minY = std::max(minY, maskY0);
        maxX = std::min(maxX, maskX1), maxY = std::min(maxY, maskY1);
        if (maxX <= minX || maxY <= minY) hasBounds = false;
    }
    const bool cutIntoMask = coverageInShown;
    if (cutIntoMask) {
        // The shown target holds the hard mask and becomes the composite:
        // a later run draws its coverage again.
        coverageInShown = false;
        coverageReady = hardMaskReady = false;
    }
    if (!hasBounds) {
        SDL_SetRenderTarget(n, nullptr);
        return drawn;
    }
    const SDL_Rect rect{minX, minY, maxX - minX, maxY - minY};
    // The composite is ready in `from`; ShowFinished draws it, and a cached
    // run remembers where it lies for the frames that replay it.
    auto finishFrom = [&](SDL_Texture* from) {
        SDL_SetRenderTarget(n, nullptr);
        if (runCacheKey != 0) {
            last.hasRect = true;
            last.rect = rect;
        }
        finished = true;
        finishedFrom = from;
        finishedRect = rect;
        return drawn;
    };
    if (cutIntoMask) {
        // The run's own pixels times the hard mask (0 or 1): the same bytes as
        // copying them and multiplying by the mask. A pixel around the rect
        // too: a scaled window filters across the rect's edge, and there the
        // run (cleared outside its bounds) times the mask (cleared a pixel
        // past its rectangle) is the composite's own transparent edge.
        SDL_SetRenderTarget(n, shown);
        CopyRect(renderer.Scratch(4), Grown(rect, 1), modes.intoMask);
        return finishFrom(shown);
    }
    if (!hardMaskReady) MakeHardMask(modes);
    SDL_Texture* out = firstRun ? shown : renderer.Scratch(0);
    SDL_SetRenderTarget(n, out);
    if (firstRun && pixelsKey != 0) CopyRect(renderer.Scratch(4), rect, SDL_BLENDMODE_NONE);
    // The run was blended onto transparent black: premultiplied. Outside the
    // masks' rectangle the hard mask is 0 (only an outside run reaches there).
    if (hasMaskBounds) {
        const int x0 = std::max(rect.x, maskX0), y0 = std::max(rect.y, maskY0);
        const int x1 = std::min(rect.x + rect.w, maskX1), y1 = std::min(rect.y + rect.h, maskY1);
        const SDL_Rect cut{x0, y0, x1 - x0, y1 - y0};
        if (cut.w > 0 && cut.h > 0) CopyRect(renderer.Scratch(1), cut, inside ? modes.keepInside : modes.keepOutside);
    }
    return finishFrom(out);
}

void SdlMaskCompositor::ShowFinished() {
    if (!finished) return;
    finished = false;
    CopyRect(finishedFrom, finishedRect, renderer.GpuMaskModes()->premultiplied);
}

}  // namespace Engine
