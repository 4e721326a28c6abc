#include "tools/levelgen/LevelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Json = LevelBuilder::Json;
using Vec = LevelBuilder::Vec;

constexpr double PI = 3.14159265358979323846;
constexpr double PX_PER_UNIT = 100.0;

// Play area for object centres: below the HUD (quest card, mode chip), above
// the hint/skip buttons. Finger positions derived from these stay off the UI.
constexpr Vec AREA_LO{-3.0, -3.2};
constexpr Vec AREA_HI{3.0, 2.2};
constexpr Vec STAGE_AT{0.0, -0.7};
// Where the glasses rest when a level starts: nothing findable may lie there.
constexpr Vec GLASS_REST{1.84, -2.84};
// Where the success tick sits from the spot it marks, and its sorting order:
// above the glasses (50), which rest on the found thing after an X-ray win.
constexpr Vec TICK_OFFSET{0.72, 0.72};
constexpr int TICK_ORDER = 60;
// Where found search items land: the Destination row, two units apart and centred.
constexpr Vec SLOT_ROW{0.0, -3.3};
// How many levels of the main line share one backdrop.
constexpr int STAGE_STRETCH = 25;

// Friendly emoji for the win effect (TypeEmoji names; Cry and Angry are kept for jokes).
const std::array<const char*, 10> EMOJI{"Haha",      "Socool", "Like",    "Woaw", "Blink",
                                        "SideSmile", "Tym",    "Smirked", "Moaz", "Think"};

double R2(double v) {
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r;  // no "-0.0" in the files
}
Json Pos(Vec v) { return Json::array({R2(v.x), R2(v.y), 0}); }
double Dist(Vec a, Vec b) { return std::hypot(a.x - b.x, a.y - b.y); }
std::string ArtPath(const std::string& name) { return "art/levels/" + name + ".png"; }

// Slot layouts for 1..6 pieces of a grid level (erase, x-ray), with the scale that fits.
struct Layout {
    std::vector<Vec> cells;
    double scale;
};
Layout GridLayout(int count) {
    switch (count) {
        case 1: return {{{0, -0.4}}, 1.0};
        case 2: return {{{-1.6, -0.4}, {1.6, -0.4}}, 1.0};
        case 3: return {{{-1.6, 0.9}, {1.6, 0.9}, {0, -1.8}}, 0.95};
        case 4: return {{{-1.6, 0.9}, {1.6, 0.9}, {-1.6, -1.8}, {1.6, -1.8}}, 0.95};
        case 5: return {{{-1.6, 1.3}, {1.6, 1.3}, {0, -0.5}, {-1.6, -2.3}, {1.6, -2.3}}, 0.75};
        default: return {{{-1.6, 1.3}, {1.6, 1.3}, {-1.6, -0.5}, {1.6, -0.5}, {-1.6, -2.3}, {1.6, -2.3}}, 0.75};
    }
}

}  // namespace

ArtCatalog::Size LevelBuilder::SizeOf(const std::string& name) {
    ArtCatalog::Size size = art.SizeOf(name);
    if (size.width > 0) return size;
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
    return {120, 120};
}

Json LevelBuilder::Node(const std::string& name, Vec at) {
    Json node;
    node["name"] = name;
    node["id"] = name;
    node["position"] = Pos(at);
    return node;
}

Json LevelBuilder::Sprite(const std::string& name, const std::string& artName, Vec at, int order, double scale) {
    SizeOf(artName);  // remembers missing art
    Json node = Node(name, at);
    if (scale != 1.0) node["scale"] = Json::array({R2(scale), R2(scale)});
    node["components"] =
        Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", ArtPath(artName)}, {"sortingOrder", order}}});
    return node;
}

Json LevelBuilder::Character(Vec at) {
    const std::string name = designs.Theme(theme).value("character", "cat");
    Json node = Node("character", at);
    node["scale"] = Json::array({0.8, 0.8});
    node["components"] = Json::array({
        Json{{"type", "Animator"}, {"controller", "anim/levels/" + name + "_controller"}},
        Json{{"type", "SkeletonAnimator"}, {"skeletonDataAsset", "anim/levels/" + name}, {"sortingOrder", 15}},
    });
    manager["anim"] = "character";
    return node;
}

Json LevelBuilder::RubHint() {
    // As on the tutorial level 7: a disabled animator the hint enables, and the hand it moves.
    Json marker = Node("rubHint", {0.3, -0.2});
    marker["components"] = Json::array({
        Json{{"type", "Animator"}, {"controller", "anim/levels/rub_hint_controller"}, {"enabled", false}},
        Json{{"type", "HintObject"}, {"_anim", "rubHint"}},
    });
    Json hand;
    hand["name"] = "hand";
    hand["active"] = false;
    hand["components"] =
        Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", "art/ui/hand.png"}, {"sortingOrder", 45}}});
    marker["children"] = Json::array({hand});
    return marker;
}

void LevelBuilder::AddStage() {
    // A theme with several backdrops changes to the next one every stretch of levels.
    const auto& themeData = designs.Theme(theme);
    std::string stage = themeData.value("stage", "stage/stage_max");
    if (const auto stages = themeData.find("stages");
        stages != themeData.end() && stages->is_array() && !stages->empty()) {
        const auto stretch = static_cast<std::size_t>((entry->level - 1) / STAGE_STRETCH);
        stage = (*stages)[stretch % stages->size()].get<std::string>();
    }
    children.push_back(Sprite("stage", stage, STAGE_AT, 1));
}

void LevelBuilder::AddMarkers(Vec successAt, Vec emojiAt) {
    auto inside = [](Vec v) { return Vec{std::clamp(v.x, -3.0, 3.0), std::clamp(v.y, -3.2, 2.2)}; };
    successAt = inside(successAt);
    emojiAt = inside(emojiAt);
    // The tick is a badge at the corner of what was found, not over it; on
    // the side that keeps it on screen.
    Json tick = Node("iconSuccess", successAt);
    const Vec offset{successAt.x + TICK_OFFSET.x > AREA_HI.x ? -TICK_OFFSET.x : TICK_OFFSET.x, TICK_OFFSET.y};
    Json badge = Node("tick", offset);
    badge.erase("id");
    badge["scale"] = Json::array({0.8, 0.8});
    badge["components"] =
        Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", "art/ui/tick.png"}, {"sortingOrder", TICK_ORDER}}});
    tick["children"] = Json::array({badge});
    children.push_back(tick);
    children.push_back(Node("posEmoji", emojiAt));
}

// The emoji rise from their spot (negative gravity) and drift a little to
// the sides, so a spot is clear of a found thing when that thing is not in
// the column above the spot. Tried in order: above, then beside.
Vec LevelBuilder::EmojiBeside(Vec near, const std::vector<Vec>& found) {
    constexpr double DRIFT = 1.0;  // horizontal reach of the emoji
    constexpr double HALF = 0.7;   // half the size of a found thing
    const Vec offsets[] = {{0, 1.7},    {2.1, 0.3}, {-2.1, 0.3}, {2.1, 1.1},
                           {-2.1, 1.1}, {0, 2.4},   {2.1, -0.6}, {-2.1, -0.6}};
    for (const Vec& o : offsets) {
        const Vec c{near.x + o.x, near.y + o.y};
        if (c.x < AREA_LO.x || c.x > AREA_HI.x || c.y < AREA_LO.y || c.y > AREA_HI.y) continue;
        bool clear = true;
        for (const Vec& f : found)
            if (std::fabs(f.x - c.x) < DRIFT + HALF && f.y + HALF > c.y - 0.4) clear = false;
        if (clear) return {R2(c.x), R2(c.y)};
    }
    // Crowded: the top of the play area, on the side away from the thing.
    return {near.x > 0 ? AREA_LO.x : AREA_HI.x, AREA_HI.y};
}

std::vector<Vec> LevelBuilder::Shifts(int count, double difficulty, double room) {
    // The first levels keep the plain grid; later ones move it about, as far
    // as the pieces' gaps allow: a lone piece anywhere in the middle, a pair
    // on a diagonal, fuller grids a little sideways.
    std::vector<Vec> shifts(static_cast<std::size_t>(count));
    if (difficulty < 2.0) return shifts;
    if (count == 1) {
        shifts[0] = {random.Range(-0.9, 0.9), random.Range(-0.8, 0.6)};
    } else if (count == 2) {
        const double tilt = random.Range(-0.7, 0.7);
        shifts[0] = {random.Range(-room, room), tilt};
        shifts[1] = {random.Range(-room, room), -tilt};
    } else {
        for (Vec& s : shifts) s = {random.Range(-room, room), count <= 4 ? random.Range(-0.1, 0.1) : 0.0};
    }
    return shifts;
}

bool LevelBuilder::Place(Vec lo, Vec hi, double gap, const std::vector<Vec>& taken, Vec& out) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        const Vec p{random.Range(lo.x, hi.x), random.Range(lo.y, hi.y)};
        bool ok = true;
        for (const Vec& t : taken)
            if (Dist(p, t) < gap) ok = false;
        if (ok) {
            out = {R2(p.x), R2(p.y)};
            return true;
        }
    }
    return false;
}

Json LevelBuilder::Build(const PlanEntry& planEntry, const std::string& themeName, std::string& error) {
    entry = &planEntry;
    theme = themeName;
    random = LevelRandom(planEntry.seed);
    const Design* design = designs.Find(theme, planEntry.mode, planEntry.design);
    if (!design) {
        error = "unknown " + planEntry.mode + " design \"" + planEntry.design + "\" for theme " + theme;
        return nullptr;
    }
    manager = Json::object();
    manager["type"] = "LevelManager";
    manager["mode"] = planEntry.mode;
    manager["typeEmoji"] = EMOJI[static_cast<std::size_t>(random.Below(static_cast<int>(EMOJI.size())))];
    manager["textQuest"] = "";
    manager["iconSuccess"] = "iconSuccess";
    manager["posEmoji"] = "posEmoji";
    children = Json::array();
    AddStage();

    Json body;
    if (planEntry.mode == "Draw") body = BuildDraw(*design);
    else if (planEntry.mode == "Delete") body = BuildDelete(*design);
    else if (planEntry.mode == "Search") body = BuildSearch(*design);
    else if (planEntry.mode == "Xray") body = BuildXray(*design);
    else if (planEntry.mode == "Drag") body = BuildDrag(*design);
    else {
        error = "unknown mode \"" + planEntry.mode + "\"";
        return nullptr;
    }
    if (body.is_string()) {
        error = body.get<std::string>();
        return nullptr;
    }

    Json root;
    root["name"] = "Level" + std::to_string(planEntry.level);
    root["id"] = "root";
    root["components"] = Json::array({manager});
    root["children"] = children;
    Json doc;
    doc["comment"] = "Generated by levelgen from content/levels/plan.txt (" + planEntry.folder + " " +
                     std::to_string(planEntry.level) + " " + planEntry.mode + " " + planEntry.design + " " +
                     LevelPlan::FormatDifficulty(planEntry.difficulty) + " " + std::to_string(planEntry.seed) +
                     "); do not edit.";
    doc["objects"] = Json::array({root});
    return doc;
}

// Draw: connect-the-dots around a picture; the winning stroke is a closed loop.
Json LevelBuilder::BuildDraw(const Design& d) {
    const double difficulty = entry->difficulty;
    // Three points on the first levels, eight at the top.
    const int count = std::clamp(static_cast<int>(std::lround(2.0 + difficulty)), 3, 8);
    const Vec centre{0.0, -0.5};
    const double radius = std::min(2.5, 1.8 + 0.12 * difficulty);
    const bool star = difficulty >= 4 && count % 2 == 0 && random.Below(2) == 0;
    const double turn = random.Range(0, 2 * PI);
    std::vector<Vec> points;
    for (int i = 0; i < count; ++i) {
        const double jitter = random.Range(-0.12, 0.12) * (2 * PI / count);
        const double a = turn + 2 * PI * i / count + jitter;
        const double r = (star && i % 2) ? radius * 0.62 : radius * random.Range(0.92, 1.0);
        Vec p{centre.x + r * std::cos(a), centre.y + r * 1.08 * std::sin(a)};
        p.x = std::clamp(p.x, AREA_LO.x, AREA_HI.x);
        p.y = std::clamp(p.y, AREA_LO.y, AREA_HI.y);
        points.push_back({R2(p.x), R2(p.y)});
    }

    children.push_back(Sprite("picture", d.data.value("picture", ""), centre, 3));
    Json dots = Node("dots", {});
    Json hint = Node("hint", {});
    Json marker = Json::array();
    Json dotList = Json::array();
    Json loop = Json::array();
    for (std::size_t i = 0; i < points.size(); ++i) {
        Json m;
        m["name"] = "marker" + std::to_string(i);
        m["position"] = Pos(points[i]);
        m["components"] = Json::array({Json{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.4}}});
        marker.push_back(m);
        Json dot = Sprite("dot" + std::to_string(i), "common/dot_target", points[i], 18, 0.6);
        dot.erase("id");
        dotList.push_back(dot);
        loop.push_back(Pos(points[i]));
    }
    loop.push_back(Pos(points.front()));
    hint["children"] = marker;
    dots["children"] = dotList;
    children.push_back(dots);
    children.push_back(hint);
    children.push_back(Node("hintInstan", {}));
    // The finished fence, shown on success.
    Json fence = Node("fence", {});
    fence["active"] = false;
    fence["components"] = Json::array({Json{{"type", "LineRenderer"},
                                            {"positions", loop},
                                            {"startWidth", 0.16},
                                            {"endWidth", 0.16},
                                            {"startColor", "#FFB020"},
                                            {"endColor", "#FF7AB6"},
                                            {"numCapVertices", 6},
                                            {"sortingOrder", 17}}});
    children.push_back(fence);
    manager["hint"] = "hint";
    manager["hintInstan"] = "hintInstan";
    manager["success"] = "fence";
    manager["listObjectRemove"] = Json::array({"dots"});
    manager["textQuest"] = d.data.value("quest", "Draw one line through every dot");
    AddMarkers(centre, EmojiBeside(centre, {centre}));
    return nullptr;
}

// Delete: accepted covers hide a prize; decoys are ordinary scenery.
Json LevelBuilder::BuildDelete(const Design& d) {
    const double difficulty = entry->difficulty;
    const int accepted = 1 + static_cast<int>((difficulty - 1) / 2);
    const int decoys = static_cast<int>(difficulty / 2);
    const Layout layout = GridLayout(accepted + decoys);
    std::vector<int> order(layout.cells.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.Below(static_cast<int>(i))]);

    const std::string cover = d.data.value("cover", "");
    const std::string under = d.data.value("under", "");
    const auto& decoyArt = designs.Theme(theme)["decoys"];
    auto piece = [&](const std::string& name, const std::string& artName, Vec at, bool accept) {
        const ArtCatalog::Size size = SizeOf(artName);
        Json node = Sprite(name, artName, at, 10, layout.scale);
        node["components"].push_back(Json{
            {"type", "BoxCollider2D"}, {"size", Json::array({size.width / PX_PER_UNIT, size.height / PX_PER_UNIT})}});
        node["components"].push_back(Json{{"type", "ObjectEraser"}, {"_isAccept", accept}});
        return node;
    };
    // From difficulty 3 the first decoy is another theme's cover: it looks
    // like the answer but hides nothing, and comes back when the finger lifts.
    std::string lookAlike;
    if (difficulty >= 3)
        for (const Design& other : designs.Designs(theme, "Delete")) {
            const std::string c = other.data.value("cover", "");
            if (c != cover && !c.empty()) {
                lookAlike = c;
                if (random.Below(2) == 0) break;
            }
        }
    std::vector<Vec> prizes;
    Json hidden = Json::array();
    const std::vector<Vec> shifts = Shifts(accepted + decoys, difficulty, accepted + decoys >= 5 ? 0.4 : 0.25);
    for (int i = 0; i < accepted + decoys; ++i) {
        const auto cell = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
        const Vec base{layout.cells[cell].x + shifts[cell].x, layout.cells[cell].y + shifts[cell].y};
        const Vec at{R2(base.x + random.Range(-0.12, 0.12)), R2(base.y + random.Range(-0.1, 0.1))};
        if (i < accepted) {
            prizes.push_back(at);
            children.push_back(Sprite("prize" + std::to_string(i), under, at, 5, std::max(0.8, layout.scale)));
            Json node = piece("cover" + std::to_string(i), cover, at, true);
            if (i == 0) {
                // The paid hint: a hand rubbing over the first cover.
                node["components"][2]["hintObject"] = "rubHint";
                node["children"] = Json::array({RubHint()});
                hidden.push_back("rubHint");
            }
            children.push_back(node);
        } else {
            std::string prop = decoyArt.empty()
                                   ? std::string("common/bush")
                                   : decoyArt[static_cast<std::size_t>(random.Below(static_cast<int>(decoyArt.size())))]
                                         .get<std::string>();
            if (i == accepted && !lookAlike.empty()) prop = lookAlike;
            children.push_back(piece("decoy" + std::to_string(i - accepted), prop, at, false));
        }
    }
    manager["listObjectRemove"] = hidden;  // the hint's hand goes with the win
    manager["textQuest"] = d.data.value("quest", "Rub away what hides the prize");
    AddMarkers(prizes.front(), EmojiBeside(prizes.front(), prizes));
    return nullptr;
}

// Search: items hidden behind scenery (sorting order 3 under the hiders' 5),
// seen through the lens and collected into a row of slots. The search hint
// blinks the first item between orders 3 and 7, so it pops out from its hiding place.
Json LevelBuilder::BuildSearch(const Design& d) {
    const double difficulty = entry->difficulty;
    const int count = std::min(4, 1 + static_cast<int>((difficulty - 1) * 3 / 5) + (difficulty >= 6 ? 1 : 0));
    // Hiding places with nothing behind them: more as the levels go on.
    const int empty = std::min(6, static_cast<int>(difficulty) + (difficulty >= 4 ? 1 : 0));
    const std::string item = d.data.value("item", "");
    const auto& hiders = designs.Theme(theme)["hiders"];
    auto hider = [&](const std::string& name, Vec at) {
        const std::string prop =
            hiders.empty()
                ? std::string("common/bush")
                : hiders[static_cast<std::size_t>(random.Below(static_cast<int>(hiders.size())))].get<std::string>();
        return Sprite(name, prop, {at.x, at.y + 0.12}, 5, 0.75);
    };
    std::vector<Vec> taken{GLASS_REST};
    // Harder levels spread the hiding places wider, into the corners.
    const double spread = 0.6 + 0.08 * difficulty;
    const Vec lo{-2.9 * spread, -2.3 * spread}, hi{2.2 * spread, 1.6 * spread};
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        Vec at;
        if (!Place(lo, hi, 1.9, taken, at) && !Place({-2.9, -2.3}, {2.2, 1.6}, 1.8, taken, at))
            return "no room for search item " + std::to_string(i);
        taken.push_back(at);
        const std::string name = "item" + std::to_string(i);
        Json node = Node(name, at);
        node["tag"] = "ObjectSearch";
        node["scale"] = Json::array({0.8, 0.8});  // small enough to hide fully
        node["components"] = Json::array({
            Json{{"type", "SpriteRenderer"}, {"sprite", ArtPath(item)}, {"sortingOrder", 3}},
            Json{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.45}},
            Json{{"type", "ItemSearch"}},
        });
        SizeOf(item);
        Json peek;
        peek["name"] = "lensView";
        peek["components"] = Json::array({Json{{"type", "SpriteRenderer"},
                                               {"sprite", ArtPath(item)},
                                               {"sortingOrder", 13},
                                               {"maskInteraction", "VisibleInsideMask"}}});
        node["children"] = Json::array({peek});
        children.push_back(node);
        children.push_back(hider("hider" + std::to_string(i), at));
        items.push_back(name);
    }
    // From difficulty 3 one empty hider holds a look-alike: another design's
    // item, seen through the lens but not what the quest asks for.
    std::string lookAlike;
    if (difficulty >= 3)
        for (const Design& other : designs.Designs(theme, "Search")) {
            const std::string a = other.data.value("item", "");
            if (a != item && !a.empty()) {
                lookAlike = a;
                if (random.Below(2) == 0) break;
            }
        }
    for (int i = 0; i < empty; ++i) {
        // A crowded picture packs its hiders closer, so harder levels really get more of them.
        Vec at;
        if (!Place({-2.7, -2.4}, {2.6, 1.6}, 1.8, taken, at) && !Place({-2.8, -2.5}, {2.7, 1.7}, 1.5, taken, at) &&
            !Place({-2.8, -2.5}, {2.7, 1.7}, 1.25, taken, at))
            break;
        taken.push_back(at);
        if (i == 0 && !lookAlike.empty()) {
            Json other = Node("other", at);
            other["tag"] = "ObjectWrong";  // the glass over it gives a short "not here" sign
            other["scale"] = Json::array({0.8, 0.8});
            other["components"] =
                Json::array({Json{{"type", "SpriteRenderer"}, {"sprite", ArtPath(lookAlike)}, {"sortingOrder", 3}},
                             Json{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.45}}});
            SizeOf(lookAlike);
            Json peek;
            peek["name"] = "lensView";
            peek["components"] = Json::array({Json{{"type", "SpriteRenderer"},
                                                   {"sprite", ArtPath(lookAlike)},
                                                   {"sortingOrder", 13},
                                                   {"maskInteraction", "VisibleInsideMask"}}});
            other["children"] = Json::array({peek});
            children.push_back(other);
        }
        children.push_back(hider("hider" + std::to_string(count + i), at));
    }
    // Slots sit under the found items (order 2), which fly in at order 3.
    Json destination = Node("Destination", SLOT_ROW);
    Json slots = Json::array();
    for (int i = 0; i < 4; ++i) {
        Json slot = Sprite("slot" + std::to_string(i), "common/slot", {-3.0 + 2.0 * i, 0}, 2, 0.9);
        slot.erase("id");
        slots.push_back(slot);
    }
    destination["children"] = slots;
    children.push_back(destination);
    manager["listObjectItem"] = items;
    manager["Destination"] = "Destination";
    const std::string quest =
        count == 1 ? "Find the hidden " + d.data.value("one", std::string("item"))
                   : "Find " + std::to_string(count) + " hidden " + d.data.value("many", std::string("items"));
    manager["textQuest"] = quest;
    // The tick goes beside the last slot, where the last item found lands.
    AddMarkers({SLOT_ROW.x + (count - 1), SLOT_ROW.y}, {1.2, 0.7});
    return nullptr;
}

// Xray: closed containers; the X-ray lens shows what each holds, one holds the prize.
Json LevelBuilder::BuildXray(const Design& d) {
    const double difficulty = entry->difficulty;
    const int count = std::min(4, 1 + static_cast<int>((difficulty - 1) / 2) + (entry->level % 10 == 0 ? 1 : 0));
    const Layout layout = GridLayout(count);
    const double scale = count <= 2 ? 1.0 : 0.85;
    const int winner = random.Below(count);
    const std::string container = d.data.value("container", "");
    const std::string inside = d.data.value("inside", "");
    const std::string junk = d.data.value("junk", "");
    Vec prizeAt;
    const std::vector<Vec> shifts = Shifts(count, difficulty, 0.15);
    for (int i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(i);
        Vec at{R2(layout.cells[cell].x + shifts[cell].x), R2(layout.cells[cell].y + shifts[cell].y)};
        // Keep every container clear of the resting glass.
        if (Dist(at, GLASS_REST) < 1.3) at.y += 0.4;
        children.push_back(Sprite("box" + std::to_string(i), container, at, 8, scale));
        // The container as the X-ray lens sees it: a ghost over the lens's
        // dark film (order 9), under what it holds.
        Json ghost = Sprite("xray" + std::to_string(i), container + "_xray", at, 11, scale);
        ghost["components"][0]["maskInteraction"] = "VisibleInsideMask";
        children.push_back(ghost);
        const bool prize = i == winner;
        Json node = Node(prize ? "treasure" : "junk" + std::to_string(i), at);
        node["components"] = Json::array({Json{{"type", "SpriteRenderer"},
                                               {"sprite", ArtPath(prize ? inside : junk)},
                                               {"sortingOrder", 12},
                                               {"maskInteraction", "VisibleInsideMask"}}});
        SizeOf(prize ? inside : junk);
        if (!prize) {
            // The glass over it gives a short "not here" sign.
            node["tag"] = "ObjectWrong";
            node["components"].push_back(Json{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.45}});
        }
        if (prize) {
            node["tag"] = "ObjectSearch";
            node["components"].push_back(Json{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"radius", 0.45}});
            node["components"].push_back(Json{{"type", "ItemSearch"}});
            prizeAt = at;
            // The first entry blinks as the hint; both are hidden on success.
            manager["listObjectRemove_Xray"] = Json::array({"box" + std::to_string(i), "xray" + std::to_string(i)});
        }
        children.push_back(node);
    }
    Json found = Sprite("found", inside, prizeAt, 14, 1.1);
    found["active"] = false;
    children.push_back(found);
    children.push_back(Node("posSuccessXray", prizeAt));
    manager["success"] = "found";
    manager["posSuccessXray"] = "posSuccessXray";
    manager["textQuest"] = d.data.value("quest", "Find it with the X-ray");
    AddMarkers(prizeAt, EmojiBeside(prizeAt, {prizeAt}));
    return nullptr;
}

// Drag: carry the item to its target; harder levels put it farther away among look-alike targets.
Json LevelBuilder::BuildDrag(const Design& d) {
    const double difficulty = entry->difficulty;
    const std::string item = d.data.value("item", "");
    const std::string target = d.data.value("target", "");
    const Vec lo{-2.4, -2.6}, hi{2.4, 1.6};
    const double want = std::min(5.2, 1.9 + 0.55 * difficulty + random.Range(0, 0.4));
    Vec targetAt, itemAt;
    bool placed = false;
    for (int attempt = 0; attempt < 1200 && !placed; ++attempt) {
        targetAt = {R2(random.Range(lo.x, hi.x)), R2(random.Range(lo.y, hi.y))};
        const double a = random.Range(0, 2 * PI);
        // The longest distances rarely fit: give up a little of it every 400 tries.
        const double reach = want - 0.4 * (attempt / 400);
        itemAt = {R2(targetAt.x + reach * std::cos(a)), R2(targetAt.y + reach * std::sin(a))};
        placed = itemAt.x >= lo.x && itemAt.x <= hi.x && itemAt.y >= lo.y && itemAt.y <= hi.y &&
                 Dist(itemAt, targetAt) > 2.0;
    }
    if (!placed) return "no room for the drag item and its target";
    std::vector<Vec> taken{targetAt, itemAt};
    // Other targets of the theme as decoys.
    std::vector<std::string> others;
    for (const Design& other : designs.Designs(theme, "Drag")) {
        const std::string t = other.data.value("target", "");
        if (t != target && std::find(others.begin(), others.end(), t) == others.end()) others.push_back(t);
    }
    const int decoys = std::max(0, std::min(3, static_cast<int>(difficulty) - 2));
    for (int i = 0; i < decoys && !others.empty(); ++i) {
        Vec at;
        if (!Place(lo, hi, 2.3, taken, at)) break;
        taken.push_back(at);
        const std::string t = others[static_cast<std::size_t>(random.Below(static_cast<int>(others.size())))];
        children.push_back(Sprite("other" + std::to_string(i), t, at, 6, 0.85));
    }
    if (entry->character) {
        Vec at;
        if (Place({-2.6, -3.0}, {2.6, -1.0}, 2.1, taken, at)) {
            taken.push_back(at);
            children.push_back(Character({at.x, at.y - 0.8}));
        }
    }
    children.push_back(Sprite("posSuccessDrag", target, targetAt, 6));
    // Where the item reads right on its target (a hat on the head); a little above its centre by default.
    Vec deliver{0.0, 0.15};
    if (const auto at = d.data.find("deliver"); at != d.data.end() && at->is_array() && at->size() == 2)
        deliver = {(*at)[0].get<double>(), (*at)[1].get<double>()};
    Json delivered = Sprite("delivered", item, {targetAt.x + deliver.x, targetAt.y + deliver.y}, 21);
    delivered["active"] = false;
    children.push_back(delivered);
    Json dragged = Sprite("itemDrag", item, itemAt, 20);
    dragged["components"].push_back(Json{{"type", "ItemDrag"}});
    children.push_back(dragged);
    manager["itemDrag"] = "itemDrag";
    manager["posSuccessDrag"] = "posSuccessDrag";
    manager["success"] = "delivered";
    manager["textQuest"] = d.data.value("quest", "Drag it to its place");
    AddMarkers({targetAt.x + 0.9, targetAt.y + 0.9}, EmojiBeside(targetAt, {targetAt}));
    return nullptr;
}
