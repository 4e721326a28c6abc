#include "engine/render/WorldPass.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/World.h"
#include "engine/render/Color32.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/private/SdlDraw.h"
#include "engine/render/private/SdlMaskCompositor.h"
#include "engine/render/private/SdlRenderer.h"

namespace Engine {
namespace {

struct Item {
    int layer;
    int order;
    std::uint64_t created;  // instance ids grow with creation
    Component* component;
    int kind;  // 0 sprite, 1 line, 2 particles
};

/// `parts`, when given, gets each particle's box (a system's whole box is mostly empty).
bool DrawItem(const Item& item, SdlRenderer& r, const Camera& cam, SDL_FRect* box,
              std::vector<SDL_FRect>* parts = nullptr) {
    if (item.kind == 0) {
        auto* sr = static_cast<SpriteRenderer*>(item.component);
        const Vector3 s = sr->transform->LossyScale();
        return SdlDraw::WorldSprite(
            r, *sr->sprite, cam,
            {sr->transform->Position(), {s.x, s.y}, sr->transform->Rotation(), sr->flipX, sr->flipY}, sr->color, box);
    }
    if (item.kind == 1) return SdlDraw::Line(r, *static_cast<LineRenderer*>(item.component), cam, box);
    auto* ps = static_cast<ParticleSystem*>(item.component);
    if (!ps->material) return false;
    bool any = false;
    SDL_FRect all{0, 0, 0, 0};
    const Vector2 size = ps->material->WorldSize();
    const Vector2 scale{size.x > 0 ? ps->startSize / size.x : 1.0f, size.y > 0 ? ps->startSize / size.y : 1.0f};
    for (const auto& p : ps->Particles()) {
        SDL_FRect b;
        if (!SdlDraw::WorldSprite(r, *ps->material, cam, {p.position, scale, p.rotation}, ps->ColorOf(p), &b)) continue;
        if (parts) parts->push_back(b);
        if (!any) all = b;
        const float x0 = std::min(all.x, b.x), y0 = std::min(all.y, b.y);
        all = {x0, y0, std::max(all.x + all.w, b.x + b.w) - x0, std::max(all.y + all.h, b.y + b.h) - y0};
        any = true;
    }
    if (box) *box = all;
    return any;
}

std::uint64_t BackgroundKey(Color32 bg) {
    return 0x9E3779B97F4A7C15ull ^
           (static_cast<std::uint64_t>(bg.r) << 16 | static_cast<std::uint64_t>(bg.g) << 8 | bg.b);
}

/// Fewer leading unchanged items than this are simply drawn.
constexpr std::size_t STATIC_MIN_ITEMS = 2;
/// An item joins the static layer once it looked the same this many frames
/// in a row: what animates, even every other frame, is never composed again and again.
constexpr int STATIC_AFTER_FRAMES = 10;

bool IsEmpty(const SDL_FRect& b) { return b.w <= 0 || b.h <= 0; }

/// Linear filtering reaches a pixel past a picture's edge.
constexpr float TOUCH_MARGIN = 2.0f;

bool Touches(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x - TOUCH_MARGIN < b.x + b.w && b.x - TOUCH_MARGIN < a.x + a.w && a.y - TOUCH_MARGIN < b.y + b.h &&
           b.y - TOUCH_MARGIN < a.y + a.h;
}

bool TouchesAny(const SDL_FRect& box, const std::vector<SDL_FRect>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const SDL_FRect& b) { return Touches(box, b); });
}

/// Marks what the static layer can hold: world items (plain sprites) and
/// overlay pieces that did not change for a while, and that nothing drawn
/// before them in the frame's order but left out of the layer touches. So
/// drawing them first, into the layer, leaves every pixel as it was. What
/// something changing touched lately (a particle passing by) waits until it
/// was clear for a while, so the layer is not composed again and again.
/// Returns how many it marked.
std::size_t HoldStillItems(SdlRenderer& r, bool withOverlay, std::vector<bool>& worldHeld) {
    std::vector<SDL_FRect> between;   // drawn before, not held
    std::vector<SDL_FRect> changing;  // drawn before, changed since the last frame
    std::size_t count = 0;
    // Whether the item joins; `run` counts the frames in a row nothing changing touched it.
    const auto joins = [&](int& run, const SDL_FRect& box, const std::vector<SDL_FRect>& parts, bool holdable,
                           int unchangedFrames) {
        const bool still = unchangedFrames >= STATIC_AFTER_FRAMES;
        if (IsEmpty(box)) {  // not on the frame
            run = 0;
            return false;
        }
        run = TouchesAny(box, changing) ? 0 : run + 1;
        if (holdable && still && run >= STATIC_AFTER_FRAMES && !TouchesAny(box, between)) {
            ++count;
            return true;
        }
        const auto add = [&](std::vector<SDL_FRect>& to) {
            if (parts.empty()) to.push_back(box);
            else to.insert(to.end(), parts.begin(), parts.end());
        };
        add(between);
        if (unchangedFrames == 0) add(changing);
        return false;
    };
    const auto& world = r.FrameItems();
    auto& worldRuns = r.WorldClearRuns();
    worldRuns.resize(world.size(), 0);
    worldHeld.assign(world.size(), false);
    for (std::size_t i = 0; i < world.size(); ++i) {
        const auto& item = world[i];
        worldHeld[i] = joins(worldRuns[i], item.box, item.parts, item.plain, item.unchangedFrames);
    }
    const auto& pieces = r.OverlayItems();
    auto& held = r.HeldOverlayItems();
    auto& pieceRuns = r.OverlayClearRuns();
    held.assign(withOverlay ? pieces.size() : 0, false);
    pieceRuns.resize(held.size(), 0);
    const std::vector<SDL_FRect> none;
    for (std::size_t k = 0; k < held.size(); ++k)
        held[k] = joins(pieceRuns[k], pieces[k].box, none, true, pieces[k].unchangedFrames);
    return count;
}

/// Shows what stood still (see HoldStillItems) from the static layer,
/// composing it again only when that changed, and returns whether it did;
/// `worldHeld` marks the world entries the layer showed. Their pixels are the
/// same as drawing them: the layer starts from the same clear and is copied
/// over the frame without blending.
template <class Entries>
bool DrawStaticLayer(World& world, SdlRenderer& r, const Camera& cam, Color32 bg, const Entries& entries,
                     WorldPass::Overlay overlay, std::vector<bool>& worldHeld, int& drawn) {
    worldHeld.clear();
    const auto& now = r.FrameItems();
    if (now.size() != entries.size() || !r.BackgroundUnchanged()) return false;
    const std::size_t count = HoldStillItems(r, overlay != nullptr, worldHeld);
    SDL_Texture* layer = count >= STATIC_MIN_ITEMS ? r.StaticLayer() : nullptr;
    if (!layer) {
        worldHeld.clear();
        r.HeldOverlayItems().clear();
        return false;
    }
    std::uint64_t key = BackgroundKey(bg);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (worldHeld[i]) key = (key ^ now[i].hash) * 1099511628211ull + i;
    const auto& held = r.HeldOverlayItems();
    bool anyPiece = false;
    for (std::size_t k = 0; k < held.size(); ++k)
        if (held[k]) {
            key = (key ^ r.OverlayItems()[k].hash) * 1099511628211ull + (k << 20);
            anyPiece = true;
        }
    SDL_Renderer* n = r.Native();
    if (!r.StaticLayerHolds(key)) {
        SDL_SetRenderTarget(n, layer);
        // Drawn at the window's own resolution, as drawing straight onto it would.
        if (r.StaticLayerScale() != 1.0f) SDL_RenderSetScale(n, r.StaticLayerScale(), r.StaticLayerScale());
        SDL_SetRenderDrawColor(n, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(n);
        int layerDrawn = 0;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (worldHeld[i] && DrawItem(*entries[i].item, r, cam, nullptr)) ++layerDrawn;
        if (anyPiece) {
            r.SetOverlayShare(SdlRenderer::OverlayShare::Held);
            overlay(world, r);
            r.SetOverlayShare(SdlRenderer::OverlayShare::All);
        }
        SDL_SetRenderTarget(n, nullptr);
        r.SetStaticLayer(key, layerDrawn);
    }
    // The layer starts with the clear and covers the whole frame; only
    // letterbox bars (a window of another shape) still need clearing.
    if (r.StaticLayerLetterboxed()) {
        SDL_SetRenderDrawColor(n, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(n);
    }
    SDL_RenderCopy(n, layer, nullptr, nullptr);
    drawn += r.StaticLayerDrawn();
    return true;
}

// The items as they reach the frame (with the mask rule applied).
struct PassEntry {
    const Item* item;
    SpriteMaskInteraction mode;
};

/// Every shown sprite, line and particle renderer, in drawing order.
std::vector<Item> CollectPassItems(World& world) {
    std::vector<Item> items;
    for (SpriteRenderer* sr : world.FindObjectsOfType<SpriteRenderer>())
        if (sr->IsEnabled() && sr->sprite)
            items.push_back({sr->sortingLayer.value, sr->sortingOrder, sr->GetInstanceID(), sr, 0});
    for (LineRenderer* lr : world.FindObjectsOfType<LineRenderer>())
        if (lr->IsEnabled()) items.push_back({lr->sortingLayer.value, lr->sortingOrder, lr->GetInstanceID(), lr, 1});
    for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>())
        if (ps->IsEnabled() && ps->IsPlaying())
            items.push_back({ps->sortingLayer.value, ps->sortingOrder, ps->GetInstanceID(), ps, 2});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.created < b.created;
    });
    return items;
}

std::vector<PassEntry> PassEntries(const std::vector<Item>& items, bool hasMasks) {
    std::vector<PassEntry> entries;
    entries.reserve(items.size());
    for (const Item& item : items) {
        auto mode = item.kind == 0 ? static_cast<SpriteRenderer*>(item.component)->maskInteraction
                                   : SpriteMaskInteraction::None;
        if (!hasMasks) {
            // Nothing masks: inside-only renderers show nothing, outside-only show whole.
            if (mode == SpriteMaskInteraction::VisibleInsideMask) continue;
            mode = SpriteMaskInteraction::None;
        }
        entries.push_back({&item, mode});
    }
    return entries;
}

/// A mask run's key folds its items' hashes from this frame's recording.
std::uint64_t MaskRunKey(SdlRenderer& r, const std::vector<PassEntry>& entries, std::size_t start) {
    const auto& now = r.FrameItems();
    if (r.IsRecording() || now.size() != entries.size()) return 0;
    std::uint64_t key = 14695981039346656037ull;
    for (std::size_t j = start; j < entries.size() && entries[j].mode == entries[start].mode; ++j)
        key = (key ^ now[j].hash) * 1099511628211ull + j;
    return key;
}

/// The mask run cut before the frame: entries [begin, end), and what it drew.
struct EarlyMaskRun {
    std::size_t begin;
    std::size_t end;
    int drawn = 0;
};

// On the GPU the first mask run is cut before the frame is drawn: the driver
// then waits only for that small offscreen work when the cut reads it, not
// for the whole frame drawn so far (the first frame of a level draws every
// item directly). It is shown at its place in the order.
EarlyMaskRun CutEarlyMaskRun(SdlRenderer& r, const Camera& cam, SdlMaskCompositor& compositor,
                             const std::vector<PassEntry>& entries) {
    EarlyMaskRun run{entries.size(), entries.size()};
    if (r.IsRecording() || !compositor.HasMasks() || !compositor.OnGpu()) return run;
    run.begin = 0;
    while (run.begin < entries.size() && entries[run.begin].mode == SpriteMaskInteraction::None) ++run.begin;
    run.end = run.begin;
    while (run.end < entries.size() && entries[run.end].mode == entries[run.begin].mode) ++run.end;
    if (run.begin < entries.size()) {
        const bool inside = entries[run.begin].mode == SpriteMaskInteraction::VisibleInsideMask;
        int runDrawn = 0;
        if (compositor.BeginGroup(inside, MaskRunKey(r, entries, run.begin)))
            for (std::size_t i = run.begin; i < run.end; ++i) {
                SDL_FRect box;
                if (!DrawItem(*entries[i].item, r, cam, &box)) continue;
                ++runDrawn;
                compositor.AddBounds(box);
            }
        run.drawn = compositor.FinishGroup(inside, runDrawn);
    }
    return run;
}

/// Draws the entries in order, mask runs through the compositor, skipping
/// those the static layer showed; records them when the renderer records.
int DrawPassEntries(SdlRenderer& r, const Camera& cam, SdlMaskCompositor& compositor,
                    const std::vector<PassEntry>& entries, const EarlyMaskRun& early, const std::vector<bool>& held,
                    std::vector<SdlRenderer::FrameItem>& recorded) {
    const bool recording = r.IsRecording();
    int drawn = 0;
    auto group = SpriteMaskInteraction::None;
    bool drawRun = true;
    int runDrawn = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == early.begin) {
            // The run cut before the frame: its items are not drawn again.
            if (group != SpriteMaskInteraction::None)
                drawn += compositor.EndGroup(group == SpriteMaskInteraction::VisibleInsideMask, runDrawn);
            group = SpriteMaskInteraction::None;
            compositor.ShowFinished();
            drawn += early.drawn;
            i = early.end - 1;
            continue;
        }
        const PassEntry& entry = entries[i];
        const auto mode = entry.mode;
        if (mode != group) {
            if (group != SpriteMaskInteraction::None)
                drawn += compositor.EndGroup(group == SpriteMaskInteraction::VisibleInsideMask, runDrawn);
            if (mode != SpriteMaskInteraction::None)
                drawRun =
                    compositor.BeginGroup(mode == SpriteMaskInteraction::VisibleInsideMask, MaskRunKey(r, entries, i));
            runDrawn = 0;
            group = mode;
        }
        if (group != SpriteMaskInteraction::None && !drawRun) continue;  // the run's last composite is shown again
        if (i < held.size() && held[i]) continue;  // shown by the static layer (after ending a run, as drawing would)
        if (recording) r.TakeItemHash();
        SDL_FRect box;
        std::vector<SDL_FRect> parts;
        const bool reached = DrawItem(*entry.item, r, cam, &box, recording ? &parts : nullptr);
        if (recording)
            recorded.push_back({reached ? r.TakeItemHash() : 0,
                                entry.item->kind == 0 && mode == SpriteMaskInteraction::None, 0,
                                reached ? box : SDL_FRect{0, 0, 0, 0}, std::move(parts)});
        if (!reached) continue;
        if (group != SpriteMaskInteraction::None) {
            ++runDrawn;
            compositor.AddBounds(box);
        } else {
            ++drawn;
        }
    }
    if (group != SpriteMaskInteraction::None)
        drawn += compositor.EndGroup(group == SpriteMaskInteraction::VisibleInsideMask, runDrawn);
    return drawn;
}

}  // namespace

int WorldPass::Draw(World& world, SdlRenderer& r, Overlay overlay) {
    SDL_Renderer* n = r.Native();
    // Set again by the static layer of this frame, if it shows one.
    if (!r.IsRecording()) r.HeldOverlayItems().clear();
    Camera* cam = Camera::Main();
    const Color32 bg = Color32::From(cam ? cam->backgroundColor : Color::Black());
    if (r.IsRecording()) {
        const std::uint8_t c[4] = {bg.r, bg.g, bg.b, static_cast<std::uint8_t>(cam ? 1 : 0)};
        r.Record(c, sizeof c);
    } else {
        SDL_SetRenderTarget(n, nullptr);
    }
    const auto clear = [&] {
        SDL_SetRenderDrawColor(n, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(n);
    };
    if (!cam) {
        if (r.IsRecording()) r.SetFrameItems(BackgroundKey(bg), {});
        else clear();
        return 0;
    }

    const std::vector<Item> items = CollectPassItems(world);
    std::vector<SpriteMask*> masks;
    for (SpriteMask* m : world.FindObjectsOfType<SpriteMask>())
        if (m->IsEnabled() && m->sprite) masks.push_back(m);
    SdlMaskCompositor compositor(r, *cam, std::move(masks));
    const std::vector<PassEntry> entries = PassEntries(items, compositor.HasMasks());

    const bool recording = r.IsRecording();
    std::vector<SdlRenderer::FrameItem> recorded;
    int drawn = 0;
    const EarlyMaskRun early = CutEarlyMaskRun(r, *cam, compositor, entries);
    std::vector<bool> held;  // world entries the static layer showed
    if (!recording && !DrawStaticLayer(world, r, *cam, bg, entries, overlay, held, drawn)) clear();
    drawn += DrawPassEntries(r, *cam, compositor, entries, early, held, recorded);
    if (recording) r.SetFrameItems(BackgroundKey(bg), std::move(recorded));
    return drawn;
}

}  // namespace Engine
