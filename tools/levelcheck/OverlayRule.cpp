/*
 * Finds tutorial overlays that cover something the player has to see or touch in the level they
 * belong to. Check maps the resource path to an overlay name, loads the gameplay scene once, and
 * then builds two lists of rectangles: the overlay's drawn parts from the scene's canvas JSON, and
 * the level's things from the live instance. Both are brought into one space, pixels of the
 * 720x1280 frame with y pointing down, so a plain rectangle test can compare them. LoadScene must
 * succeed before the other steps, because they read the parsed scene and the camera values it
 * stores.
 */
#include "tools/levelcheck/OverlayRule.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/draw/DrawState.h"
#include "levels/erase/ObjectEraser.h"

namespace {

using Json = nlohmann::json;

// The logical frame every canvas fills.
constexpr float FRAME_W = 720.0f;
constexpr float FRAME_H = 1280.0f;
// Matched exactly against the node's name in BubblesOf, so a hand with any other name is measured
// like the rest of the overlay.
constexpr const char* HAND_NAME = "hand";

struct Overlay {
    int level;
    const char* name;
};
// As the gameplay controller shows them (the names do not follow the levels).
constexpr Overlay OVERLAYS[] = {{1, "tutorial_lv1"},   {2, "tutorial_drag"}, {4, "tutorial_lv3"},
                                {5, "tutorial_lv7"},   {6, "tutorial_lv8"},  {9, "tutorial_search"},
                                {10, "tutorial_xray"}, {13, "tutorial_lv13"}};

// Lives at namespace scope because ArrayOf returns a reference to it; a local or temporary array
// would leave callers iterating over a dead object.
const Json EMPTY = Json::array();

// A member array of a node, by reference (value() would copy it).
const Json& ArrayOf(const Json& node, const char* key) {
    if (!node.is_object()) return EMPTY;
    const auto it = node.find(key);
    return it != node.end() && it->is_array() ? *it : EMPTY;
}

std::string NameOf(const Json& node) {
    if (!node.is_object()) return {};
    const auto it = node.find("name");
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Depth first, with a node tested before its children, so the first match in document order wins.
// The result points into the parsed scene and stays valid as long as that document is not
// replaced.
const Json* FindNode(const Json& nodes, const std::string& name) {
    for (const Json& node : nodes.is_array() ? nodes : EMPTY) {
        if (NameOf(node) == name) return &node;
        if (const Json* found = FindNode(ArrayOf(node, "children"), name)) return found;
    }
    return nullptr;
}

const Json* ComponentOf(const Json& node, std::string_view type) {
    for (const Json& c : ArrayOf(node, "components"))
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// A missing, non-array or too short value gives the fallback. An element that is not a number
// makes get<float> throw, which Check turns into a reported problem.
Engine::Vector2 Pair(const Json& c, const char* key, Engine::Vector2 fallback) {
    if (!c.contains(key) || !c[key].is_array() || c[key].size() < 2) return fallback;
    return {c[key][0].get<float>(), c[key][1].get<float>()};
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x = 100 and one starting at x = 100 are clear of each other.
bool Overlaps(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

std::string Corners(const Engine::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)-(%.0f, %.0f)", r.x, r.y, r.XMax(), r.YMax());
    return text;
}

// Cuts the name at the first "(Clone)", so messages show the name as written in the template:
// "Piece(Clone)" becomes "Piece".
std::string BaseName(const Engine::GameObject& object) {
    std::string name = object.name;
    if (const auto at = name.find("(Clone)"); at != std::string::npos) name.erase(at);
    return name;
}

}  // namespace

// Compares the whole path, so level 1 does not match "levels/Level13", and themed chapter folders
// get no overlay. For those Check returns before the scene is read.
std::optional<std::string> OverlayRule::OverlayFor(std::string_view resourcePath) {
    for (const Overlay& o : OVERLAYS)
        if (resourcePath == "levels/Level" + std::to_string(o.level)) return std::string(o.name);
    return std::nullopt;
}

// The outcome is kept either way, so the scene is parsed once per rule object. After a failure
// each later template with an overlay gets a short message and its overlay is not measured.
bool OverlayRule::LoadScene(std::vector<std::string>& problems) {
    if (loaded) return true;
    if (loadFailed) {
        problems.emplace_back("tutorial overlay: the gameplay scene could not be read");
        return false;
    }
    const auto file = Engine::Resources::ContentDir() / "scenes" / "GamePlay.json";
    std::ifstream in(file);
    try {
        // A missing scene counts as a failure here, unlike in MarkRule, because there is no
        // default layout to compare with. Throwing sends it through the same handler as a parse
        // error.
        if (!in) throw std::runtime_error("not found");
        scene = Json::parse(in, nullptr, true, true);
        if (const Json* camera = FindNode(ArrayOf(scene, "objects"), "Main Camera")) {
            const Json position = camera->value("position", Json::array({0, 0, -10}));
            cameraX = position[0].get<float>();
            cameraY = position[1].get<float>();
            const Json* c = ComponentOf(*camera, "Camera");
            const float half = c ? c->value("orthographicSize", 6.4f) : 6.4f;
            // An orthographic size is half the view's height, so 6.4 gives 1280 / 12.8 = 100
            // pixels per unit. The guard keeps a zero or negative size from producing a useless
            // scale.
            if (half > 0.0f) pixelsPerUnit = FRAME_H / (2.0f * half);
        }
    } catch (const std::exception& e) {
        loadFailed = true;
        problems.push_back("tutorial overlay: the gameplay scene " + file.string() + " cannot be read (" + e.what() +
                           ")");
        return false;
    }
    // Set only after the camera has been read too, so a scene that fails halfway is never taken as
    // loaded.
    loaded = true;
    return true;
}

// Takes a centre and half extents in world units and returns the top-left corner and full size in
// pixels. World y points up and screen y down, hence the minus. With the camera at the origin and
// 100 pixels per unit, centre (1, 2) and half extents of 0.5 give x = 410, y = 390 and a size of
// 100 by 100.
Engine::Rect OverlayRule::WorldToScreen(float cx, float cy, float halfW, float halfH) const {
    const float sx = FRAME_W / 2 + (cx - cameraX) * pixelsPerUnit;
    const float sy = FRAME_H / 2 - (cy - cameraY) * pixelsPerUnit;
    return {sx - halfW * pixelsPerUnit, sy - halfH * pixelsPerUnit, 2 * halfW * pixelsPerUnit,
            2 * halfH * pixelsPerUnit};
}

std::vector<OverlayRule::Bubble> OverlayRule::BubblesOf(const std::string& overlay) const {
    std::vector<Bubble> bubbles;
    const Json* canvas = FindNode(ArrayOf(scene, "objects"), "Canvas");
    const Json* node = canvas ? FindNode(ArrayOf(*canvas, "children"), overlay) : nullptr;
    if (!node) return bubbles;
    // Canvas rectangles (y up) down the overlay's hierarchy; the overlay is a child of the canvas.
    struct Item {
        const Json* node;
        Engine::Rect parent;
    };
    // An explicit stack walks the tree while each entry carries its parent's rectangle, since a
    // node's place can only be computed from its parent's. The overlay itself starts from the full
    // frame.
    std::vector<Item> stack{{node, {0, 0, FRAME_W, FRAME_H}}};
    while (!stack.empty()) {
        // Copied before the pop, because pushing the children below may reallocate the stack and
        // would leave a reference dangling.
        const Item item = stack.back();
        stack.pop_back();
        const std::string name = NameOf(*item.node);
        // Skips the children as well, as they are pushed only at the end of the loop body.
        if (name == HAND_NAME) continue;  // hands may cross things
        const Json* rect = ComponentOf(*item.node, "UIRect");
        // A node without a UIRect is not measured, but it hands its parent's rectangle on to its
        // children.
        Engine::Rect own = item.parent;
        if (rect) {
            const auto anchor = Pair(*rect, "anchor", {0.5f, 0.5f});
            const auto pivot = Pair(*rect, "pivot", {0.5f, 0.5f});
            const auto offset = Pair(*rect, "anchoredPosition", {0, 0});
            auto size = Pair(*rect, "size", {100, 100});
            const auto scale = Pair(*item.node, "scale", {1, 1});
            size = {size.x * scale.x, size.y * scale.y};
            // The anchor is a fraction of the parent, the offset is added in pixels, and the pivot
            // says which point of the own rectangle lands there. In the full frame, a 400x200 box
            // with anchor and pivot 0.5 and offset (0, 300) has its pivot at (360, 940) and its
            // lower left corner at (160, 840). Flipped below, its screen top is 1280 - 1040 = 240.
            const float px = item.parent.x + anchor.x * item.parent.width + offset.x;
            const float py = item.parent.y + anchor.y * item.parent.height + offset.y;
            own = {px - pivot.x * size.x, py - pivot.y * size.y, size.x, size.y};
            // Only what is drawn counts: an image or a text.
            if (ComponentOf(*item.node, "Image") || ComponentOf(*item.node, "Text"))
                bubbles.push_back({overlay + (name == overlay ? "" : "/" + name),
                                   {own.x, FRAME_H - own.YMax(), own.width, own.height}});
        }
        for (const Json& child : ArrayOf(*item.node, "children")) stack.push_back({&child, own});
    }
    return bubbles;
}

std::optional<Engine::Rect> OverlayRule::SceneSpriteScreen(const std::string& objectName) const {
    // A scene object's sprite at its resting place (the parents' positions added, scales multiplied).
    std::vector<const Json*> path;
    // A lambda cannot name itself, so it is passed in as an argument. On success the path holds
    // the nodes from the top-level object down to the match; dead ends are popped on the way back.
    auto findPath = [&](auto&& self, const Json& nodes) -> bool {
        for (const Json& node : nodes.is_array() ? nodes : EMPTY) {
            path.push_back(&node);
            if (NameOf(node) == objectName) return true;
            if (self(self, ArrayOf(node, "children"))) return true;
            path.pop_back();
        }
        return false;
    };
    if (!findPath(findPath, ArrayOf(scene, "objects"))) return std::nullopt;
    float x = 0, y = 0, sx = 1, sy = 1;
    for (const Json* node : path) {
        const Json position = node->value("position", Json::array({0, 0, 0}));
        // The position is scaled by the ancestors only, so it must be added before this node's own
        // scale is multiplied in. A parent at x = 2 with scale 3 and a child at x = 1 give 2 + 1 *
        // 3 = 5.
        x += position[0].get<float>() * sx;
        y += position[1].get<float>() * sy;
        const auto scale = Pair(*node, "scale", {1, 1});
        sx *= scale.x;
        sy *= scale.y;
    }
    const Json* renderer = ComponentOf(*path.back(), "SpriteRenderer");
    if (!renderer) return std::nullopt;
    const auto sprite = Engine::Sprite::LoadAsset(renderer->value("sprite", ""));
    // Without a real picture there is no size to measure. ThingsOf then uses a default size for
    // points and leaves the glass out.
    if (!sprite || sprite->placeholder) return std::nullopt;
    const float w = sprite->rect.width / sprite->pixelsPerUnit * std::fabs(sx);
    const float h = sprite->rect.height / sprite->pixelsPerUnit * std::fabs(sy);
    // The object's position is its pivot, while WorldToScreen wants the centre. With pivot.x = 0
    // and a width of 2 units the centre lies 1 unit to the right.
    return WorldToScreen(x + (0.5f - sprite->pivot.x) * w, y + (0.5f - sprite->pivot.y) * h, w / 2, h / 2);
}

std::vector<OverlayRule::Thing> OverlayRule::ThingsOf(const Engine::GameObject& levelRoot) const {
    std::vector<Thing> things;
    // Uses the same size and pivot arithmetic as SceneSpriteScreen, but on the live object, whose
    // world position and scale are already resolved. Objects without a renderer or sprite add
    // nothing.
    auto spriteBounds = [&](const Engine::GameObject& object, const std::string& what) {
        const auto* renderer = object.GetComponent<Engine::SpriteRenderer>();
        if (!renderer || !renderer->sprite) return;
        const Engine::Sprite& sprite = *renderer->sprite;
        const Engine::Vector3 p = object.transform->Position();
        const Engine::Vector3 s = object.transform->LossyScale();
        const float w = sprite.rect.width / sprite.pixelsPerUnit * std::fabs(s.x);
        const float h = sprite.rect.height / sprite.pixelsPerUnit * std::fabs(s.y);
        things.push_back(
            {what + " \"" + BaseName(object) + "\"",
             WorldToScreen(p.x + (0.5f - sprite.pivot.x) * w, p.y + (0.5f - sprite.pivot.y) * h, w / 2, h / 2)});
    };
    const LevelManager* level = levelRoot.GetComponent<LevelManager>();
    if (!level) return things;

    // Points: the gameplay scene's point picture at each marker.
    if (level->mode == GameMode::Draw && DrawState::Of(*level).hint) {
        // Looked up once before the loop, as the same picture is shown at each marker.
        const auto point = SceneSpriteScreen("hintObject");
        for (int i = 0; i < DrawState::Of(*level).hint->ChildCount(); ++i) {
            const Engine::Transform* marker = DrawState::Of(*level).hint->GetChild(i);
            const Engine::Vector3 p = marker->Position();
            // The rectangle is in pixels, so half its width is turned back into world units for
            // WorldToScreen: 60 pixels at 100 per unit give 0.3. Points are treated as squares of
            // the picture's width.
            const float half = point ? point->width / 2 / pixelsPerUnit : 0.3f;
            things.push_back({"point \"" + BaseName(*marker->gameObject) + "\"", WorldToScreen(p.x, p.y, half, half)});
        }
    }
    // Not tied to a mode: active erasable pieces count wherever a level has them.
    for (const ObjectEraser* piece : levelRoot.GetComponentsInChildren<ObjectEraser>(true))
        if (piece->gameObject->ActiveInHierarchy()) spriteBounds(*piece->gameObject, "erasable piece");
    if (level->mode == GameMode::Drag) {
        if (DragState::Of(*level).itemDrag) spriteBounds(*DragState::Of(*level).itemDrag, "drag item");
        if (DragState::Of(*level).posSuccessDrag)
            spriteBounds(*DragState::Of(*level).posSuccessDrag->gameObject, "drag target");
    }
    const char* glass = level->mode == GameMode::Search ? "modeSearch_Glass"
                        : level->mode == GameMode::Xray ? "modeXray_Glass"
                                                        : nullptr;
    if (glass)
        if (const auto rest = SceneSpriteScreen(glass))
            things.push_back({std::string("glass \"") + glass + "\" at rest", *rest});
    return things;
}

void OverlayRule::Check(std::string_view resourcePath, const Engine::GameObject& levelRoot,
                        std::vector<std::string>& problems) {
    const auto overlay = OverlayFor(resourcePath);
    if (!overlay || !LoadScene(problems)) return;
    std::vector<Bubble> bubbles;
    std::vector<Thing> things;
    // Missing fields have fallbacks, but one of the wrong type throws from the JSON library. Both
    // lists are built inside the try, so a half-filled one is never compared.
    try {
        bubbles = BubblesOf(*overlay);
        things = ThingsOf(levelRoot);
    } catch (const nlohmann::json::exception& e) {
        // A layout field of the wrong type: say so instead of stopping the run.
        problems.push_back("tutorial overlay \"" + *overlay + "\": unreadable layout in the gameplay scene (" +
                           e.what() + ")");
        return;
    }
    // Without this test an overlay that yields no rectangles would pass unnoticed, because the
    // loops below would have nothing to compare.
    if (bubbles.empty()) {
        problems.push_back("tutorial overlay \"" + *overlay + "\" is not in the gameplay scene's canvas");
        return;
    }
    // Each overlapping pair gets its own message with both rectangles, so one bubble over two
    // pieces is reported twice.
    for (const Bubble& bubble : bubbles)
        for (const Thing& thing : things)
            if (Overlaps(bubble.screen, thing.screen))
                problems.push_back("tutorial overlay \"" + bubble.name + "\" " + Corners(bubble.screen) + " covers " +
                                   thing.name + " " + Corners(thing.screen));
}
