/*
 * Turns the level in play into finger positions, with one tactic per game mode. Plan checks for a
 * level and a main camera, then PlanMode picks the planner for the mode; that planner reads the
 * live scene objects, lays a path in world units with the public pattern helpers and maps it to
 * pixels through ScreenMap. Plan finally moves both ends of each gesture off the interface. An
 * empty list means nothing can be played, while a note may also come with gestures that are still
 * returned. No state is kept between calls: a retry passes a higher attempt, which makes the
 * spacings finer.
 */
#include "app/autoplay/TouchPlanner.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Texture2D.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/drag/ItemDrag.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/CheckMask.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/MoveGlass.h"
#include "levels/search/SearchState.h"
#include "shell/GamePlayManager.h"

using Engine::Rect;
using Engine::Vector2;

namespace {

// Matters for Xray levels alone, where items are found by tag; Search levels take theirs from
// SearchState.
constexpr std::string_view SEARCH_TAG = "ObjectSearch";
// How far a position may be moved off the interface without missing its
// purpose (world units): a draw press anywhere on the loop is as good, a
// detector still overlaps an item, a dragged item still lands within reach.
constexpr float GLASS_NUDGE = 0.25f;
constexpr float DRAG_NUDGE = 1.0f;
constexpr float TAP_NUDGE = 2.0f;
// Applied by Plan after the planner's own nudge. It is wider than GLASS_NUDGE, so the first or
// last position of a glass sweep may move further than the ones between.
constexpr float END_NUDGE = 1.0f;

Vector2 Flat(Engine::Vector3 v) { return {v.x, v.y}; }

// The centre of what a collider covers: the object's own position when it has none.
Vector2 CentreOf(const Engine::GameObject& object) {
    if (const auto* collider = object.GetComponent<Engine::Collider2D>()) return collider->Bounds().Center();
    return Flat(object.transform->Position());
}

bool Usable(const Engine::Collider2D* collider) { return collider && collider->IsActiveAndEnabled(); }

// Shown items tagged as hidden search items below `root`, in hierarchy order,
// that can still be found (their collider is on).
void CollectTagged(const Engine::GameObject& root, std::vector<Vector2>& out) {
    // An inactive or destroyed object cuts off its whole subtree, so nothing below it is looked
    // at.
    if (!root.ActiveInHierarchy() || root.IsDestroyed()) return;
    // The parent is added before its children, and this order later becomes the order in which the
    // glass visits the items.
    if (root.CompareTag(SEARCH_TAG) && Usable(root.GetComponent<Engine::Collider2D>())) out.push_back(CentreOf(root));
    for (const Engine::Transform* child : root.transform->Children()) CollectTagged(*child->gameObject, out);
}

// Converts world positions and lengths to screen pixels. It borrows the camera, so it must not
// outlive it; Plan keeps one on the stack for a single call.
class ScreenMap {
public:
    explicit ScreenMap(const Engine::Camera& camera) : camera(camera) {}
    Vector2 ToScreen(Vector2 world) const {
        // The point is taken on the z = 0 plane. A position outside the view comes back on the
        // frame's edge, so it no longer matches its world point exactly.
        return TouchPlanner::ClampToScreen(Flat(camera.WorldToScreenPoint({world.x, world.y, 0.0f})));
    }
    std::vector<Vector2> ToScreen(const std::vector<Vector2>& world) const {
        std::vector<Vector2> out;
        out.reserve(world.size());
        for (Vector2 p : world) out.push_back(ToScreen(p));
        return out;
    }
    // For lengths, not positions: the nudge limits are world units, but OffInterface searches in
    // pixels.
    float Pixels(float worldUnits) const { return worldUnits * camera.PixelsPerUnit(); }

private:
    const Engine::Camera& camera;
};

// Finger positions that put the glass's detector on each target.
struct GlassView {
    // Valid only when ok is true; otherwise it stays unset and LookAtGlass has put the reason in
    // note.
    Vector2 fingerToDetector;  // detector centre minus finger
    bool ok = false;
};

GlassView LookAtGlass(const Engine::GameObject* glass, Vector2 fingerToGlass, std::string& note) {
    GlassView view;
    if (!glass) {
        note = "the level's glass is missing from the scene";
        return view;
    }
    const auto* detector = glass->GetComponentInChildren<CheckMask>(true);
    const auto* collider = detector ? detector->GetComponent<Engine::Collider2D>() : nullptr;
    if (!collider) {
        note = "the glass \"" + glass->name + "\" has no detector with a collider";
        return view;
    }
    // Two offsets add up: finger to glass, and glass to the centre of the detector's collider as
    // it stands now. With the glass 2 above the finger and the detector 0.5 below the glass, the
    // sum is 1.5, so PlanGlass reaches an item at y = 3 with the finger at y = 1.5.
    view.fingerToDetector = fingerToGlass + (collider->Bounds().Center() - Flat(glass->transform->Position()));
    view.ok = true;
    return view;
}

std::vector<Gesture> PlanGlass(const ScreenMap& map, const GlassView& glass, const std::vector<Vector2>& items,
                               int attempt, float settle, std::string& note) {
    if (items.empty()) {
        note = "no hidden item is left to find";
        return {};
    }
    std::vector<Vector2> fingers;
    for (Vector2 item : items) fingers.push_back(item - glass.fingerToDetector);
    // Attempt 0 moves 0.2 units per frame and holds 4 frames; attempt 1 moves 0.1 and holds 8,
    // giving the detector more frames on each item.
    const float step = TouchPlanner::SWEEP_STEP / static_cast<float>(1 + attempt);
    const int hold = TouchPlanner::SWEEP_HOLD_FRAMES * (1 + attempt);
    // Start a little beside the first item, so the glass is seen to sweep onto it.
    const Vector2 start = fingers.front() + Vector2{fingers.front().x > 0 ? -0.6f : 0.6f, 0.0f};
    Gesture g;
    g.settleSeconds = settle;
    // A position with no free spot nearby is kept as it is rather than dropped, so the sweep keeps
    // its frame count and timing.
    for (Vector2 world : TouchPlanner::Sweep(start, fingers, step, hold)) {
        const Vector2 screen = map.ToScreen(world);
        // The glass stands still while the finger is over the interface, so
        // a position there is moved off it when a nearby one will do.
        g.frames.push_back(TouchPlanner::OffInterface(screen, map.Pixels(GLASS_NUDGE)).value_or(screen));
    }
    // Checks just the stops on the items, since crossing the interface between them does not keep
    // the glass from an item. The gesture is still returned, as other items may be reachable.
    for (Vector2 world : fingers)
        if (!TouchPlanner::OffInterface(map.ToScreen(world), map.Pixels(GLASS_NUDGE)))
            note = "an item lies under the interface; the glass cannot reach it";
    return {g};
}

std::vector<Gesture> PlanDraw(const ScreenMap& map, const LevelManager& level, int attempt, std::string& note) {
    std::vector<Vector2> points;
    // The list order is the order in which the stroke joins the points.
    for (const Point* point : DrawState::Of(level).listPoint)
        if (point && !point->IsDestroyed()) points.push_back(Flat(point->transform->Position()));
    Gesture g;
    if (points.empty()) {
        // Nothing to touch: any short stroke wins, so a tap on the picture.
        const Vector2 at = map.ToScreen(Flat(level.transform->Position()));
        const auto free = TouchPlanner::OffInterface(at, map.Pixels(TAP_NUDGE));
        if (!free) note = "no free spot for a tap";
        // Two equal frames make a touch that stays in place. If no free spot was found, the tap is
        // still made at the picture's position.
        g.frames = {free.value_or(at), free.value_or(at)};
        return {g};
    }
    const float spacing = TouchPlanner::DRAW_SPACING / static_cast<float>(1 + attempt);
    // Asks for one frame per sample, because the rotation below must work on single samples; the
    // repeats are added at the end.
    std::vector<Vector2> loop = map.ToScreen(TouchPlanner::ClosedStroke(points, spacing, 1));
    // Even a single point gives two samples, the point and its closing copy, so the loop is never
    // empty after this.
    loop.pop_back();  // the closing sample; the loop is re-closed below from its new start
    // A press on the interface starts no stroke; any sample of a closed loop is as good a start.
    std::size_t start = 0;
    while (start < loop.size() && Engine::EventSystem::IsPointerOver(loop[start])) ++start;
    if (start == loop.size()) {
        note = "the whole stroke lies under the interface";
        start = 0;
    }
    // With samples A B C D and the interface over A and B, this gives C D A B, and the next line
    // appends C. The stroke then starts on a free spot and still closes.
    std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(start), loop.end());
    loop.push_back(loop.front());
    // Attempt 1 holds each sample 3 frames instead of 2 at half the spacing, so its stroke takes
    // about three times as long.
    const int repeat = TouchPlanner::DRAW_FRAMES_PER_SAMPLE + attempt;
    for (Vector2 p : loop)
        for (int i = 0; i < repeat; ++i) g.frames.push_back(p);
    return {g};
}

std::vector<Gesture> PlanErase(const ScreenMap& map, int attempt, std::string& note) {
    if (!Eraser::Instance) {
        note = "the scene has no eraser";
        return {};
    }
    std::vector<Gesture> out;
    for (const ObjectEraser* piece : Eraser::Instance->objectErasers) {
        // Pieces that are not accepted are decoys and get no gesture; each remaining piece gets
        // its own touch.
        if (!piece || piece->IsDestroyed() || !piece->_isAccept) continue;
        const auto* collider = piece->GetComponent<Engine::Collider2D>();
        if (!Usable(collider)) continue;
        const Rect bounds = collider->Bounds();
        const int texWidth = piece->m_Texture ? piece->m_Texture->Width() : 0;
        // erSize counts texels of the piece's texture, so it is scaled by world width per texel:
        // 32 texels on a texture 256 wide that covers 4 units give 32 * 4 / 256 = 0.5. Without a
        // texture width the radius is taken as 0.5, which also avoids dividing by zero.
        const float radius =
            texWidth > 0 ? static_cast<float>(piece->erSize) * bounds.width / static_cast<float>(texWidth) : 0.5f;
        // For a radius of 0.5 the rows are at most 0.4 apart on attempt 0 and 0.2 on attempt 1.
        // That is less than the brush's width of 1, so neighbouring bands overlap.
        const float rows = TouchPlanner::ERASE_ROW_SHARE * radius / static_cast<float>(1 + attempt);
        Gesture g;
        // The brush sits above the finger, so the finger rubs below the piece's rows.
        // Positions over the interface are left out: the next stamp joins the
        // last one with a straight band, so the rub stays continuous.
        for (Vector2 brush : TouchPlanner::ZigZag(bounds, rows, radius * 0.5f / static_cast<float>(1 + attempt))) {
            const Vector2 finger = map.ToScreen(brush - Vector2{0.0f, Eraser::BRUSH_OFFSET});
            if (!Engine::EventSystem::IsPointerOver(finger)) g.frames.push_back(finger);
        }
        if (g.frames.empty()) {
            note = "an accepted piece lies wholly under the interface";
            continue;
        }
        out.push_back(std::move(g));
    }
    // Also reached when every accepted piece was left out above; the note set there then stays
    // with the tap.
    if (out.empty()) {
        // Only decoys: the first release wins, so one tap.
        const Vector2 at = TouchPlanner::OffInterface({Engine::Screen::WIDTH * 0.5f, Engine::Screen::HEIGHT * 0.5f},
                                                      map.Pixels(TAP_NUDGE))
                               .value_or(Vector2{Engine::Screen::WIDTH * 0.5f, Engine::Screen::HEIGHT * 0.5f});
        Gesture g;
        g.frames = {at, at};
        out.push_back(g);
    }
    return out;
}

std::vector<Gesture> PlanDrag(const ScreenMap& map, const LevelManager& level, int attempt, std::string& note) {
    const Engine::GameObject* item = DragState::Of(level).itemDrag;
    if (!item || item->IsDestroyed() || !item->ActiveInHierarchy() || !DragState::Of(level).posSuccessDrag) {
        note = "no draggable item or no target";
        return {};
    }
    // Only a remark: the drag is planned all the same.
    if (!item->GetComponent<ItemDrag>()) note = "the item \"" + item->name + "\" does not follow the finger";
    // The item hangs this far from the finger, so start and target are shifted alike and the item
    // itself, not the finger, ends on the target.
    const Vector2 lift{0.0f, ItemDrag::FINGER_OFFSET_Y};
    const Vector2 from = Flat(item->transform->Position()) - lift;
    const Vector2 to = Flat(DragState::Of(level).posSuccessDrag->Position()) - lift;
    Gesture g;
    // Segment leaves out its starting point, so the press position is added by hand.
    g.frames.push_back(map.ToScreen(from));
    for (Vector2 p : TouchPlanner::Segment(from, to, TouchPlanner::DRAG_STEP / static_cast<float>(1 + attempt)))
        g.frames.push_back(map.ToScreen(p));
    const auto end = TouchPlanner::OffInterface(g.frames.back(), map.Pixels(DRAG_NUDGE));
    if (!end) note = "the target lies under the interface";
    g.frames.back() = end.value_or(g.frames.back());
    // Rests on the target before the release: with the frame already there, 3 frames on attempt 0
    // and 4 on attempt 1.
    for (int i = 0; i < 2 + attempt; ++i) g.frames.push_back(g.frames.back());
    return {g};
}

// Declared here because Plan calls it before its definition at the end.
std::vector<Gesture> PlanMode(const ScreenMap& map, const GamePlayManager& game, const LevelManager& level, int attempt,
                              std::string& note);

}  // namespace

std::vector<Vector2> TouchPlanner::Segment(Vector2 a, Vector2 b, float step) {
    std::vector<Vector2> out;
    const float length = Vector2::Distance(a, b);
    // Rounding up keeps each step within the limit: length 1 with step 0.3 gives 4 steps of 0.25.
    // Equal ends still give one step, so the result is never empty, and the lower bound on step
    // prevents a division by zero.
    const int n = std::max(1, static_cast<int>(std::ceil(length / std::max(step, 1e-4f))));
    for (int i = 1; i <= n; ++i) out.push_back(Vector2::Lerp(a, b, static_cast<float>(i) / static_cast<float>(n)));
    return out;
}

std::vector<Vector2> TouchPlanner::ClosedStroke(const std::vector<Vector2>& points, float spacing,
                                                int framesPerSample) {
    std::vector<Vector2> samples;
    if (points.empty()) return samples;
    samples.push_back(points.front());
    Vector2 at = points.front();
    for (std::size_t i = 1; i <= points.size(); ++i) {
        // The index wraps on the last round: for three points it runs 1, 2, 0, which draws the
        // closing side.
        const Vector2 next = points[i % points.size()];
        for (Vector2 p : Segment(at, next, spacing)) samples.push_back(p);
        at = next;
    }
    std::vector<Vector2> out;
    out.reserve(samples.size() * static_cast<std::size_t>(std::max(1, framesPerSample)));
    for (Vector2 p : samples)
        for (int i = 0; i < std::max(1, framesPerSample); ++i) out.push_back(p);
    return out;
}

std::vector<Vector2> TouchPlanner::ZigZag(Rect area, float rowSpacing, float step) {
    std::vector<Vector2> out;
    // Rounding up may bring rows closer than asked: height 1 with spacing 0.4 gives 3 gaps, so 4
    // rows a third apart. The loop runs to gaps inclusive for that extra row.
    const int gaps = std::max(1, static_cast<int>(std::ceil(area.height / std::max(rowSpacing, 1e-4f))));
    Vector2 at{area.x, area.y};
    out.push_back(at);
    for (int row = 0; row <= gaps; ++row) {
        const float y = area.y + area.height * static_cast<float>(row) / static_cast<float>(gaps);
        // Keeps the x where the last row ended, so the link between rows runs straight up along
        // the edge and the path never jumps.
        const Vector2 rowStart{at.x, y};
        if (row > 0)
            for (Vector2 p : Segment(at, rowStart, step)) out.push_back(p);
        const Vector2 rowEnd{row % 2 == 0 ? area.XMax() : area.x, y};
        for (Vector2 p : Segment(rowStart, rowEnd, step)) out.push_back(p);
        at = rowEnd;
    }
    return out;
}

std::vector<Vector2> TouchPlanner::Sweep(Vector2 start, const std::vector<Vector2>& targets, float step,
                                         int holdFrames) {
    std::vector<Vector2> out{start};
    Vector2 at = start;
    for (Vector2 target : targets) {
        for (Vector2 p : Segment(at, target, step)) out.push_back(p);
        // The segment already ends on the target, so with holdFrames = 4 the finger is there for 5
        // frames in a row.
        for (int i = 0; i < holdFrames; ++i) out.push_back(target);
        at = target;
    }
    return out;
}

Vector2 TouchPlanner::ClampToScreen(Vector2 screen) {
    // On the 720x1280 frame this allows x from 1 to 718 and y from 1 to 1278.
    return {std::clamp(screen.x, 1.0f, static_cast<float>(Engine::Screen::WIDTH) - 2.0f),
            std::clamp(screen.y, 1.0f, static_cast<float>(Engine::Screen::HEIGHT) - 2.0f)};
}

std::optional<Vector2> TouchPlanner::OffInterface(Vector2 screen, float maxPixels) {
    const Vector2 start = ClampToScreen(screen);
    if (!Engine::EventSystem::IsPointerOver(start)) return start;
    // Rings of growing radius, 16 directions each: the nearest free point found first.
    constexpr int DIRECTIONS = 16;
    constexpr float RING = 4.0f;
    // A limit of 10 pixels tries radii 4 and 8; one below 4 tries none. Clamping a ring point can
    // only bring it nearer to start, which is on screen itself, so the limit still holds.
    for (float r = RING; r <= maxPixels; r += RING) {
        for (int i = 0; i < DIRECTIONS; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / DIRECTIONS;
            const Vector2 p = ClampToScreen(start + Vector2{std::cos(a), std::sin(a)} * r);
            if (!Engine::EventSystem::IsPointerOver(p)) return p;
        }
    }
    return std::nullopt;
}

std::vector<Gesture> TouchPlanner::Plan(const GamePlayManager& game, int attempt, std::string& note) {
    // Otherwise a reason from an earlier attempt would seem to belong to this one.
    note.clear();
    const LevelManager* level = game.levelManager;
    if (!level || level->IsDestroyed()) {
        note = "no level in play";
        return {};
    }
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) {
        note = "no main camera";
        return {};
    }
    const ScreenMap map(*camera);
    std::vector<Gesture> gestures = PlanMode(map, game, *level, attempt, note);
    // A press and a release on the same button would click it: both ends stay off the interface.
    for (Gesture& g : gestures) {
        if (g.frames.empty()) continue;
        // Only the two ends are moved; positions between them stay as planned. An end without a
        // free spot within reach is kept, and its note replaces the planner's.
        for (Vector2* end : {&g.frames.front(), &g.frames.back()}) {
            const auto free = OffInterface(*end, map.Pixels(END_NUDGE));
            if (free) *end = *free;
            else note = "a touch starts or ends on the interface";
        }
    }
    return gestures;
}

namespace {

std::vector<Gesture> PlanMode(const ScreenMap& map, const GamePlayManager& game, const LevelManager& level, int attempt,
                              std::string& note) {
    switch (level.mode) {
        case GameMode::Draw: return PlanDraw(map, level, attempt, note);
        case GameMode::Delete: return PlanErase(map, attempt, note);
        case GameMode::Search: {
            const GlassView glass =
                LookAtGlass(game.modeSearch_Glass, {MoveGlass::SEARCH_OFFSET_X, MoveGlass::SEARCH_OFFSET_Y}, note);
            if (!glass.ok) return {};
            std::vector<Vector2> items;
            for (const Engine::GameObject* go : SearchState::Of(level).listObjectItem) {
                if (!go || go->IsDestroyed() || !go->ActiveInHierarchy()) continue;
                const auto* item = go->GetComponent<ItemSearch>();
                // Reads the items' present state, so a later attempt goes only for those still to
                // be found.
                if (item && !item->done && Usable(go->GetComponent<Engine::Collider2D>()))
                    items.push_back(CentreOf(*go));
            }
            return PlanGlass(map, glass, items, attempt, TouchPlanner::SEARCH_SETTLE_SECONDS, note);
        }
        case GameMode::Xray: {
            const GlassView glass = LookAtGlass(game.modeXray_Glass, {0.0f, MoveGlass::XRAY_OFFSET_Y}, note);
            if (!glass.ok) return {};
            std::vector<Vector2> items;
            // Walks the whole level from its root object, as this mode has no item list to read
            // here.
            CollectTagged(*level.gameObject, items);
            return PlanGlass(map, glass, items, attempt, 0.3f, note);
        }
        case GameMode::Drag: return PlanDrag(map, level, attempt, note);
        case GameMode::Cut:
        case GameMode::CutDual: note = "a cut level has no tool to play it with"; return {};
    }
    // A mode without a case above gives an empty list and leaves note empty.
    return {};
}

}  // namespace
