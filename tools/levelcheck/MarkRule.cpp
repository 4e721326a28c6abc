/*
 * Decides whether a level's win tick is drawn above the glasses and ends up close to what the
 * player found. Check first gathers the tick pictures and compares their sorting orders with a
 * limit that GlassOrder reads from the gameplay scene and keeps in the object for later templates.
 * It then works out where the tick stands at the win, collects the spots of the found things for
 * the level's mode, and measures the distance to the nearest one. Positions come from the live
 * instance, the glass order from JSON, and faults are appended as text to the caller's list.
 */
#include "tools/levelcheck/MarkRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/SearchState.h"

namespace {

using SceneJson = nlohmann::json;

// The glasses of the gameplay scene, under its "Tools" object.
constexpr const char* GLASSES[] = {"modeSearch_Glass", "modeXray_Glass"};
// Search slots are laid out two units apart and centred, for up to four items.
constexpr int LAID_OUT_SLOTS = 4;
constexpr float SLOT_SPACING = 2.0f;

struct Spot {
    float x = 0, y = 0;
};

bool Visible(Spot s) { return std::fabs(s.x) <= 3.6f && std::fabs(s.y) <= 6.4f; }

Spot SpotOf(const Engine::Transform& t) {
    const Engine::Vector3 p = t.Position();
    return {p.x, p.y};
}

// Two decimals keep the messages short, where std::to_string would print six; snprintf cuts an
// overlong number instead of writing past the buffer.
std::string MarkFixed(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

int HighestOrder(const SceneJson& node) {
    // A floor low enough that a subtree without a SpriteRenderer cannot win the std::max in
    // GlassOrder, so the order held there stays.
    int order = -1000000;
    if (const auto c = node.find("components"); c != node.end() && c->is_array())
        for (const auto& component : *c)
            if (component.value("type", "") == "SpriteRenderer")
                order = std::max(order, component.value("sortingOrder", 0));
    if (const auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const auto& child : *kids) order = std::max(order, HighestOrder(child));
    return order;
}

// Searches depth first and returns the first match, so a match deep under an earlier sibling wins
// over a later sibling. The pointer leads into the caller's JSON and is valid only while that
// document lives and is not changed.
const SceneJson* FindByName(const SceneJson& list, const std::string& name) {
    if (!list.is_array()) return nullptr;
    for (const auto& node : list) {
        if (node.value("name", "") == name) return &node;
        if (const auto kids = node.find("children"); kids != node.end())
            if (const SceneJson* found = FindByName(*kids, name)) return found;
    }
    return nullptr;
}

/// Where found search items come to rest: their slots after the level's set-up.
std::vector<Spot> SlotSpots(const LevelManager& level) {
    std::vector<Spot> spots;
    const Engine::Transform* row = SearchState::Of(level).Destination;
    const std::size_t count = SearchState::Of(level).listObjectItem.size();
    // Too few slots is the search checks' fault.
    if (!row || count == 0 || static_cast<std::size_t>(row->ChildCount()) < count) return spots;
    // Start does not run on the checked copy, so the slots of a short row may not stand where play
    // puts them. Their places are computed here from the row's position and scale.
    const Engine::Vector3 origin = row->Position();
    const Engine::Vector3 scale = row->LossyScale();
    // All computed slots share the height of the first one, taken in the row's local space and
    // scaled below.
    const float y = row->GetChild(0)->LocalPosition().y;
    for (std::size_t i = 0; i < count; ++i) {
        const Engine::Transform* slot = row->GetChild(static_cast<int>(i));
        if (count <= LAID_OUT_SLOTS) {
            // Centres the row on its origin: three items give x = -2, 0 and 2, four give -3, -1, 1
            // and 3, before the row's scale is applied.
            const float x = SLOT_SPACING * static_cast<float>(i) - static_cast<float>(count - 1);
            spots.push_back({origin.x + x * scale.x, origin.y + y * scale.y});
        } else {
            // Longer rows keep the positions authored in the template, so the slot's own world
            // position is used.
            spots.push_back(SpotOf(*slot));
        }
    }
    return spots;
}

}  // namespace

// Returns a usable order on every path, so Check can go on after a failed read. A failure is
// remembered: the first template gets the detailed message, later ones a short one, and the file
// is not parsed again.
int MarkRule::GlassOrder(std::vector<std::string>& problems) {
    if (loaded) return glassOrder;
    if (loadFailed) {
        problems.emplace_back("win tick: the gameplay scene could not be read");
        return glassOrder;
    }
    const auto file = Engine::Resources::ContentDir() / "scenes" / "GamePlay.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        loaded = true;  // content without the game's scenes (a test folder): the game's own order
        return glassOrder;
    }
    try {
        std::ifstream in(file);
        // The arguments after the stream mean no callback, exceptions on, and comments in the JSON
        // ignored. A parse error therefore lands in the catch below.
        const SceneJson scene = SceneJson::parse(in, nullptr, true, true);
        // By reference: the glasses are looked up inside the scene itself.
        const auto objects = scene.find("objects");
        // The maximum starts from DEFAULT_GLASS_ORDER, so the scene can only raise the limit:
        // glasses at 30 still give 50, glasses at 60 give 60. A glass that is not found changes
        // nothing.
        for (const char* name : GLASSES)
            if (const SceneJson* glass = objects == scene.end() ? nullptr : FindByName(*objects, name))
                glassOrder = std::max(glassOrder, HighestOrder(*glass));
    } catch (const std::exception& e) {
        loadFailed = true;
        problems.push_back("win tick: the gameplay scene " + file.string() + " cannot be read (" + e.what() + ")");
        return glassOrder;
    }
    loaded = true;
    return glassOrder;
}

void MarkRule::Check(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems) {
    if (!level.iconSuccess) return;  // reported by the common checks
    // Renderers without a named sprite are left out, so an empty helper object under iconSuccess
    // is neither held to the sorting order nor used as the tick's position.
    std::vector<const Engine::SpriteRenderer*> ticks;
    for (const auto* renderer : level.iconSuccess->gameObject->GetComponentsInChildren<Engine::SpriteRenderer>(true))
        if (renderer->sprite && !renderer->sprite->name.empty()) ticks.push_back(renderer);
    if (ticks.empty()) {
        problems.emplace_back("iconSuccess shows no tick picture");
        return;
    }
    const int glass = GlassOrder(problems);
    // An equal order fails too, since it does not guarantee that the tick is drawn on top. One
    // message per level is enough, hence the break.
    for (const auto* tick : ticks)
        if (tick->sortingOrder <= glass) {
            problems.push_back("the win tick \"" + tick->gameObject->name + "\" has sorting order " +
                               std::to_string(tick->sortingOrder) + ", under the glasses (" + std::to_string(glass) +
                               ")");
            break;
        }

    // Where the tick is at the win: the success sequence moves iconSuccess for X-ray and drag levels.
    const Spot node = SpotOf(*level.iconSuccess);
    // Stays at the authored place when the mode does not move the icon or the target field is
    // null.
    Spot movedTo = node;
    if (level.mode == GameMode::Xray && SearchState::Of(level).posSuccessXray)
        movedTo = SpotOf(*SearchState::Of(level).posSuccessXray);
    if (level.mode == GameMode::Drag && DragState::Of(level).posSuccessDrag)
        movedTo = SpotOf(*DragState::Of(level).posSuccessDrag);
    const Spot first = SpotOf(*ticks.front()->transform);
    // The picture may sit on a child of iconSuccess, so its offset from that node is carried
    // along. With the node at (0, 0), the picture at (0.5, 0.2) and a target of (2, 1), the tick
    // is measured at (2.5, 1.2).
    const Spot tick{first.x + movedTo.x - node.x, first.y + movedTo.y - node.y};

    std::vector<Spot> found;
    const char* what = "";
    switch (level.mode) {
        case GameMode::Delete:
            what = "an accepted piece";
            // Inactive pieces are skipped, as the tick cannot mark something that is not shown.
            // Several accepted pieces may remain; the nearest one counts.
            for (const ObjectEraser* piece : root.GetComponentsInChildren<ObjectEraser>(true))
                if (piece->_isAccept && piece->gameObject->ActiveInHierarchy())
                    found.push_back(SpotOf(*piece->transform));
            break;
        case GameMode::Search:
            what = "the slot the last item lands in";
            if (const auto spots = SlotSpots(level); !spots.empty()) found.push_back(spots.back());
            break;
        case GameMode::Xray:
            what = "the X-ray item";
            for (const ItemSearch* item : root.GetComponentsInChildren<ItemSearch>(true))
                found.push_back(SpotOf(*item->transform));
            break;
        case GameMode::Drag:
            what = "the drag target";
            if (DragState::Of(level).posSuccessDrag) found.push_back(SpotOf(*DragState::Of(level).posSuccessDrag));
            if (level.success) found.push_back(SpotOf(*level.success->transform));
            break;
        default: return;  // Draw: the tick marks the picture, which no field names
    }
    // Has to come before the distance test, otherwise an off-screen thing could be the nearest.
    // When nothing visible is left there is nothing to measure against, and even the tick's own
    // visibility goes unchecked.
    found.erase(std::remove_if(found.begin(), found.end(), [](Spot s) { return !Visible(s); }), found.end());
    if (found.empty()) return;
    float nearest = 1e30f;
    for (const Spot s : found) nearest = std::min(nearest, std::hypot(s.x - tick.x, s.y - tick.y));
    // An off-screen tick gets this message instead of the distance one, so a level has at most one
    // position fault. A distance of exactly REACH passes.
    if (!Visible(tick))
        problems.push_back("the win tick is off screen at (" + MarkFixed(tick.x) + ", " + MarkFixed(tick.y) + ")");
    else if (nearest > REACH)
        problems.push_back("the win tick at (" + MarkFixed(tick.x) + ", " + MarkFixed(tick.y) + ") is " +
                           MarkFixed(nearest) + " units from " + what + " (at most " + MarkFixed(REACH) + ")");
}
