/*
 * Builds a level template the way the game would and lists what would keep it from being played or
 * won. Check takes a resource path through parsing, compiling and copying into the running World,
 * and returns at the first stage that fails. The finished copy goes to CheckInstance, which runs
 * the common checks, those of the level's mode, the hint and mark rules, and last the search for
 * missing pictures. Sprite paths and textures are cached across templates, while the set of
 * sprites already reported is started anew for each one. The copy is discarded at the end, so
 * nothing may keep a pointer into it.
 */
#include "tools/levelcheck/LevelChecker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/EngineSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/JsonLimits.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "levels/drag/ItemDrag.h"
#include "levels/draw/DrawState.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/SearchState.h"
#include "services/ServicesTypes.h"
#include "shell/GamePlayManager.h"
#include "shell/GameTypes.h"
#include "tools/levelcheck/HintRule.h"

namespace {

constexpr std::string_view SEARCH_TAG = "ObjectSearch";
constexpr std::string_view CLONE_SUFFIX = "(Clone)";

// The engine reports a failed copy only through the log: collect error lines
// while a copy is made. The sink is a plain function, hence the global.
std::vector<std::string>* capturedErrors = nullptr;

// Lets warnings and other levels pass unrecorded, and does nothing when no capture is open.
void CaptureError(Engine::LogLevel level, std::string_view message) {
    if (capturedErrors && level == Engine::LogLevel::Error) capturedErrors->emplace_back(message);
}

// Collects error lines for as long as it lives. Captures must not be nested: the destructor clears
// the sink and the pointer instead of restoring earlier ones.
struct ErrorCapture {
    std::vector<std::string> lines;
    ErrorCapture() {
        // The pointer is set before the sink goes in, and the destructor undoes the two in
        // reverse, so the sink is never installed without a place to write to.
        capturedErrors = &lines;
        Engine::Debug::SetCaptureSink(&CaptureError);
    }
    ~ErrorCapture() {
        Engine::Debug::SetCaptureSink(nullptr);
        capturedErrors = nullptr;
    }
    // A copy would leave the global pointing at the first object's lines while either destructor
    // could clear it.
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
};

// The same rule Resources applies: data may not point outside the content folder.
bool InsideContent(std::string_view path) {
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    // Compares whole path parts: "levels/../x" is refused, but a name such as "a..b" is not.
    return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

std::string WithoutPrefix(std::string text, const std::string& prefix) {
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

std::string WithoutCloneSuffix(std::string name) {
    if (name.ends_with(CLONE_SUFFIX)) name.erase(name.size() - CLONE_SUFFIX.size());
    return name;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: passing a negative char to std::tolower is undefined
    // behaviour.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Fixed(float value) {
    char buffer[32];
    // snprintf cuts the text to fit the buffer. The largest float would need 42 characters and
    // comes out as its first 31.
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

/// Path of names from the template's root ("pieces/pieceA"); the root is its template name.
std::string NodeName(const Engine::Transform& node) {
    std::vector<const Engine::Transform*> chain;
    // Collects the node first and the root last, so the loop below walks backwards and skips the
    // root's entry.
    for (const Engine::Transform* t = &node; t; t = t->Parent()) chain.push_back(t);
    // Only the root's name can carry the suffix that copying adds, so it is stripped here and not
    // from the names in a path.
    if (chain.size() == 1) return WithoutCloneSuffix(node.gameObject->name);
    std::string out;
    for (auto it = std::next(chain.rbegin()); it != chain.rend(); ++it) {
        if (!out.empty()) out += "/";
        out += (*it)->gameObject->name;
    }
    return out;
}

std::string NodeName(const Engine::GameObject& object) { return NodeName(*object.transform); }

// The remainder brings the angle into -180 to 180, so full turns count as no rotation: 720 gives
// 0, while 359 gives -1 and counts.
bool Rotated(float degrees) { return std::fabs(std::remainder(degrees, 360.0f)) > 1e-3f; }

std::string Point(float x, float y) { return "(" + Fixed(x) + ", " + Fixed(y) + ")"; }

// Twice the signed area of an outline.
float DoubleArea(const std::vector<Engine::Vector2>& points) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Engine::Vector2 a = points[i];
        // The modulo joins the last point back to the first. A unit square listed
        // counter-clockwise sums to 2, and clockwise to -2, so callers need the absolute value. An
        // empty outline gives 0.
        const Engine::Vector2 b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

/// What makes an object the player must touch unreachable: a zero, huge or
/// broken scale, a place outside the view, a collider with no area, a
/// negative size, or one too large or off screen. At most one problem per
/// object (the first found), so one fault gives one line. True when it passed.
bool CheckReachable(const Engine::GameObject& object, const std::string& what, std::vector<std::string>& problems) {
    const std::string name = what + " " + Quoted(NodeName(object));
    const Engine::Vector3 scale = object.transform->LossyScale();
    const auto saneScale = [](float s) {
        // Limits the size and not the sign, so a mirrored object passes. Infinity and NaN fail.
        return std::isfinite(s) && std::fabs(s) >= LevelChecker::MIN_SCALE && std::fabs(s) <= LevelChecker::MAX_SCALE;
    };
    if (!saneScale(scale.x) || !saneScale(scale.y)) {
        problems.push_back(name + " has scale " + Point(scale.x, scale.y) + " (each axis needs " +
                           Fixed(LevelChecker::MIN_SCALE) + " to " + Fixed(LevelChecker::MAX_SCALE) + ")");
        return false;
    }
    const Engine::Vector3 at = object.transform->Position();
    const auto onScreen = [](float x, float y) {
        // Judges the position alone, edges included. A NaN coordinate fails both comparisons and
        // is reported as off screen.
        return std::fabs(x) <= LevelChecker::VIEW_HALF_WIDTH && std::fabs(y) <= LevelChecker::VIEW_HALF_HEIGHT;
    };
    if (!onScreen(at.x, at.y)) {
        problems.push_back(name + " is off screen at " + Point(at.x, at.y) + " (the view is " +
                           Fixed(2 * LevelChecker::VIEW_HALF_WIDTH) + " by " +
                           Fixed(2 * LevelChecker::VIEW_HALF_HEIGHT) + " units around the origin)");
        return false;
    }
    const auto* collider = object.GetComponent<Engine::Collider2D>();
    // A missing collider is no fault here: some callers pass objects that need none, and the
    // others report it themselves.
    if (!collider) return true;
    // Written as a negated test so that a NaN size fails too. It comes before GetShape because the
    // shape may no longer show that the size was negative.
    if (const auto* box = dynamic_cast<const Engine::BoxCollider2D*>(collider);
        box && !(box->size.x > 0 && box->size.y > 0)) {
        problems.push_back(name + ": its BoxCollider2D size " + Point(box->size.x, box->size.y) + " is not positive");
        return false;
    }
    Engine::ColliderShape shape;
    collider->GetShape(shape);
    // An outline whose points lie on one line has zero area and fails even though its bounds may
    // be long. A polyline is open and has no area to test.
    const bool noArea =
        (shape.kind == Engine::ColliderShape::Kind::Circle && !(shape.radius > 0)) ||
        (shape.kind == Engine::ColliderShape::Kind::Polygon && !(std::fabs(DoubleArea(shape.points)) > 0));
    if (noArea) {
        problems.push_back(name + ": its collider has no area" +
                           (shape.kind == Engine::ColliderShape::Kind::Circle ? " (radius " + Fixed(shape.radius) + ")"
                                                                              : std::string()));
        return false;
    }
    const Engine::Rect bounds = collider->Bounds();
    // The longer side decides, so a thin bar passes as long as its length is within the limits.
    const float across = std::max(bounds.width, bounds.height);
    // Polylines skip the size limits. For other shapes the finite test also turns away bounds
    // spoiled by infinite or NaN points.
    if (shape.kind != Engine::ColliderShape::Kind::Polyline &&
        !(std::isfinite(across) && across >= LevelChecker::MIN_COLLIDER_SIZE &&
          across <= LevelChecker::MAX_COLLIDER_SIZE)) {
        problems.push_back(name + ": its collider is " + Fixed(across) + " units across (needs " +
                           Fixed(LevelChecker::MIN_COLLIDER_SIZE) + " to " + Fixed(LevelChecker::MAX_COLLIDER_SIZE) +
                           ")");
        return false;
    }
    return true;
}

void CheckCommon(const LevelManager& level, std::vector<std::string>& problems) {
    // all_of is true for an empty string, so no text and nothing but white space give the same
    // line.
    const bool blank = std::all_of(level.textQuest.begin(), level.textQuest.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank) problems.emplace_back("textQuest is empty");
    else if (level.textQuest.find_first_of("\r\n") != std::string::npos)
        problems.emplace_back("textQuest has more than one line");

    // The value comes from data and may match no enumerator, so it is compared as a number. The
    // upper limit follows the table of names: with 5 names the range is 0..4.
    const int emoji = static_cast<int>(level.typeEmoji);
    const int lastEmoji = static_cast<int>(std::size(Engine::EnumNames<TypeEmoji>::values)) - 1;
    if (emoji < 0 || emoji > lastEmoji)
        problems.push_back("typeEmoji " + std::to_string(emoji) + " is out of range 0.." + std::to_string(lastEmoji));

    if (!level.iconSuccess) problems.emplace_back("iconSuccess is not set");
    if (!level.posEmoji) problems.emplace_back("posEmoji is not set");
}

void CheckDraw(const LevelManager& level, std::vector<std::string>& problems) {
    if (!DrawState::Of(level).hint) problems.emplace_back("hint is not set");
    if (!DrawState::Of(level).hintInstan) problems.emplace_back("hintInstan is not set");
    // Returns only after hintInstan has been looked at, so a level lacking both gets both lines.
    if (!DrawState::Of(level).hint) return;
    if (DrawState::Of(level).hint->ChildCount() == 0) problems.emplace_back("hint has no point markers");
    for (const Engine::Transform* marker : DrawState::Of(level).hint->Children()) {
        // The collider is tested first because CheckReachable lets an object without one pass.
        if (!marker->gameObject->GetComponent<Engine::CircleCollider2D>())
            problems.push_back("point marker " + Quoted(NodeName(*marker)) + " has no CircleCollider2D");
        else CheckReachable(*marker->gameObject, "point marker", problems);
    }
}

/// What the glass's detector needs to find an item: the tag, an ItemSearch
/// and a circle collider that takes part (shown object, enabled collider).
void CheckHiddenItem(const Engine::GameObject& item, std::vector<std::string>& problems, bool reach = true) {
    // Remembers the count on entry, since the list may already hold lines about other items; only
    // lines added below count against this item.
    const std::size_t before = problems.size();
    const std::string name = Quoted(NodeName(item));
    if (!item.CompareTag(SEARCH_TAG)) problems.push_back("item " + name + " is not tagged \"ObjectSearch\"");
    if (!item.GetComponent<ItemSearch>()) problems.push_back("item " + name + " has no ItemSearch");
    const auto* collider = item.GetComponent<Engine::CircleCollider2D>();
    if (!collider) problems.push_back("item " + name + " has no CircleCollider2D");
    else if (!collider->IsEnabled()) problems.push_back("item " + name + ": its CircleCollider2D is disabled");
    if (!item.ActiveInHierarchy()) problems.push_back("item " + name + " is hidden");
    // Reach is tested only on an item with no fault so far, which keeps a hidden or untagged item
    // from drawing a second kind of complaint.
    if (reach && problems.size() == before) CheckReachable(item, "item", problems);
}

void CheckSearch(const LevelManager& level, std::vector<std::string>& problems) {
    const auto& items = SearchState::Of(level).listObjectItem;
    if (items.empty()) problems.emplace_back("listObjectItem is empty");
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An empty entry is named by its index, as there is no object to take a name from.
        if (!items[i]) problems.push_back("listObjectItem[" + std::to_string(i) + "] is not set");
        else CheckHiddenItem(*items[i], problems);
    }
    if (!SearchState::Of(level).Destination) {
        problems.emplace_back("Destination is not set");
        return;
    }
    const auto slots = static_cast<std::size_t>(SearchState::Of(level).Destination->ChildCount());
    // Spare slots are fine. Empty entries still count as items: 5 entries, one of them not set,
    // need 5 slots.
    if (slots < items.size())
        problems.push_back("Destination has " + std::to_string(slots) + " slots for " + std::to_string(items.size()) +
                           " items");
}

void CheckXray(const Engine::GameObject& root, std::vector<std::string>& problems) {
    for (const ItemSearch* item : root.GetComponentsInChildren<ItemSearch>(true)) {
        // Faults of a candidate are gathered apart and dropped, because an ItemSearch that does
        // not qualify is no error while another one does.
        std::vector<std::string> faults;
        // Reach is switched off here. Otherwise an off-screen item would be dropped as a mere
        // non-candidate and the loop would move on, instead of reporting it below.
        CheckHiddenItem(*item->gameObject, faults, false);
        // The first item the glass can detect must also be within the finger's reach.
        if (faults.empty()) {
            CheckReachable(*item->gameObject, "X-ray item", problems);
            return;
        }
    }
    problems.emplace_back(
        "no X-ray item (a shown object tagged \"ObjectSearch\" with ItemSearch and an enabled CircleCollider2D)");
}

void CheckDrag(const LevelManager& level, std::vector<std::string>& problems) {
    if (!DragState::Of(level).itemDrag) problems.emplace_back("itemDrag is not set");
    if (!DragState::Of(level).posSuccessDrag) problems.emplace_back("posSuccessDrag is not set");
    if (!DragState::Of(level).itemDrag) return;
    // A missing ItemDrag does not end the checks, so the target and the distance are still looked
    // at. An item out of reach does end them, as its distance would say little.
    if (!DragState::Of(level).itemDrag->GetComponent<ItemDrag>())
        problems.push_back("itemDrag " + Quoted(NodeName(*DragState::Of(level).itemDrag)) + " has no ItemDrag");
    else if (!CheckReachable(*DragState::Of(level).itemDrag, "itemDrag", problems)) return;
    if (!DragState::Of(level).posSuccessDrag) return;
    if (!CheckReachable(*DragState::Of(level).posSuccessDrag->gameObject, "posSuccessDrag", problems)) return;
    // World positions are used because the two objects may have different parents.
    const Engine::Vector3 from = DragState::Of(level).itemDrag->transform->Position();
    const Engine::Vector3 to = DragState::Of(level).posSuccessDrag->Position();
    const float apart = std::hypot(to.x - from.x, to.y - from.y);
    // Closer than this, the first touch near the item would already win.
    if (!(apart > ItemDrag::REACH))
        problems.push_back("itemDrag starts " + Fixed(apart) + " units from posSuccessDrag (needs more than " +
                           Fixed(ItemDrag::REACH) + ")");
}

}  // namespace

void LevelChecker::RegisterTypes() {
    Engine::RegisterEngineTypes();
    ZendrikSDK::RegisterServicesTypes();
    RegisterGameTypes();
}

std::vector<std::string> LevelChecker::LevelPaths(Chapter chapter) {
    std::vector<std::string> paths;
    const int count = GamePlayManager::InfoOf(chapter).levelCount;
    paths.reserve(static_cast<std::size_t>(count));
    // Levels are numbered from 1, so the loop includes count itself.
    for (int level = 1; level <= count; ++level) paths.push_back(GamePlayManager::LevelPath(chapter, level));
    return paths;
}

std::vector<std::string> LevelChecker::AllLevelPaths() {
    // Chapter::Max is a chapter with levels of its own here, not an end marker, and its paths come
    // first. The others are listed by hand, so a new chapter must be added below to be checked.
    std::vector<std::string> paths = LevelPaths(Chapter::Max);
    for (Chapter chapter : {Chapter::Cheating, Chapter::Human, Chapter::Circle, Chapter::Around}) {
        auto more = LevelPaths(chapter);
        paths.insert(paths.end(), more.begin(), more.end());
    }
    return paths;
}

std::optional<Chapter> LevelChecker::FindChapter(std::string_view name) {
    const std::string wanted = Lower(name);
    const auto& names = Engine::EnumNames<Chapter>::values;
    // Turning the index into a Chapter relies on the names standing in enum order from 0. The enum
    // name, folder and display name all match whatever their case, and the first chapter that fits
    // wins.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const auto chapter = static_cast<Chapter>(i);
        const auto& info = GamePlayManager::InfoOf(chapter);
        if (wanted == Lower(names[i]) || wanted == Lower(info.folder) || wanted == Lower(info.displayName))
            return chapter;
    }
    return std::nullopt;
}

CheckReport LevelChecker::Check(const std::string& resourcePath) {
    CheckReport report;
    report.path = resourcePath;
    // Must come before the path is joined: an absolute path would replace the content folder, and
    // ".." would climb out of it.
    if (!InsideContent(resourcePath)) {
        report.file = resourcePath;
        report.problems.emplace_back("not a resource path inside the content folder");
        return report;
    }
    const std::filesystem::path file = Engine::Resources::ContentDir() / "resources" / (resourcePath + ".json");
    report.file = file.string();
    // Messages from the parser and the compiler may open with the file name. The report already
    // holds it, so it is cut off to avoid printing it twice.
    const std::string prefix = report.file + ": ";

    nlohmann::json document;
    {
        std::ifstream in(file);
        // A file that exists but cannot be opened is also reported as not found.
        if (!in) {
            report.problems.emplace_back("not found");
            return report;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string parseError;
        // Comments allowed and the depth bounded, as the game reads it.
        auto parsed = Engine::JsonLimits::Parse(text.str(), report.file, parseError, /*allowComments=*/true);
        if (!parsed) {
            report.problems.push_back(WithoutPrefix(parseError, prefix));
            return report;
        }
        // Moved out because the block ends here, closing the stream and freeing the text before
        // the template is compiled.
        document = std::move(*parsed);
    }
    std::string error;
    const auto compiled = Engine::Template::Compile(report.file, std::move(document), false, error);
    if (!compiled) {
        report.problems.push_back(WithoutPrefix(error, prefix));
        return report;
    }

    // Copying needs a World to put the objects in. Testing this after compiling means faults in
    // the file itself are still found without one.
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) {
        report.problems.emplace_back("cannot be checked: no World is running");
        return report;
    }
    Engine::GameObject* root = nullptr;
    std::vector<std::string> copyErrors;
    {
        // The inner block limits the capture to the copy, so errors logged by the later checks do
        // not get in. The lines are moved out before the capture is destroyed.
        ErrorCapture capture;
        root = compiled->Instantiate();
        copyErrors = std::move(capture.lines);
    }
    if (!root) {
        // The copy's own line names this file; picture warnings may come before it.
        auto it = std::find_if(copyErrors.rbegin(), copyErrors.rend(),
                               [&](const std::string& line) { return line.starts_with(prefix); });
        // With no line naming the file, the last error logged is used; with no errors at all, a
        // general text stands in.
        if (it == copyErrors.rend()) it = copyErrors.rbegin();
        report.problems.push_back(it != copyErrors.rend() ? WithoutPrefix(*it, prefix) : "cannot be instantiated");
        return report;
    }
    // From here on a copy exists, and the path runs straight through to Discard without an early
    // return.
    CheckInstance(*root, report.problems);
    overlayRule.Check(resourcePath, *root, report.problems);
    // Looks gather over successive calls in call order, as variety can only be judged between
    // levels. A root without a LevelManager adds none. The look must be taken before the copy is
    // discarded.
    if (const LevelManager* level = root->GetComponent<LevelManager>())
        looks.push_back(VarietyRule::LookOf(resourcePath, *level, *root));
    world->Discard(*root);
    return report;
}

void LevelChecker::CheckInstance(const Engine::GameObject& root, std::vector<std::string>& problems) {
    // Cleared for each template, so a picture missing from two templates is reported in both, but
    // not over again for each renderer within one.
    reportedSprites.clear();
    ForgetFilesIfFoldersChanged();

    const LevelManager* level = root.GetComponent<LevelManager>();
    if (!level) {
        problems.push_back("the root " + Quoted(WithoutCloneSuffix(root.name)) + " carries no LevelManager");
    } else {
        // The search includes the root and hidden children, so a sound template gives exactly 1.
        const auto managers = root.GetComponentsInChildren<LevelManager>(true);
        if (managers.size() > 1)
            problems.push_back(std::to_string(managers.size()) +
                               " LevelManager components; only the root may carry one");
        CheckCommon(*level, problems);
        switch (level->mode) {
            case GameMode::Draw: CheckDraw(*level, problems); break;
            case GameMode::Delete: CheckErasePieces(root, problems); break;
            case GameMode::Search: CheckSearch(*level, problems); break;
            case GameMode::Xray: CheckXray(root, problems); break;
            case GameMode::Drag: CheckDrag(*level, problems); break;
            case GameMode::Cut:
            case GameMode::CutDual:
                // The name table may be indexed here because the value is known to be Cut or
                // CutDual; the default branch prints the number instead, as it has no name to look
                // up.
                problems.push_back("mode " +
                                   std::string(Engine::EnumNames<GameMode>::values[static_cast<int>(level->mode)]) +
                                   " cannot be won (the game has no set-up or win check for it)");
                break;
            default:
                problems.push_back("mode " + std::to_string(static_cast<int>(level->mode)) + " is not a GameMode");
                break;
        }
        // Runs beside the mode checks, not in place of them: it keeps quiet about parts they have
        // already reported.
        HintRule::Check(*level, root, problems);
        markRule.Check(*level, root, problems);
    }
    // Comes last, because CheckPiece notes the missing sprites it has reported and this pass skips
    // them. It also runs when the root has no LevelManager.
    CheckSpriteAssets(root, problems);
}

void LevelChecker::CheckErasePieces(const Engine::GameObject& root, std::vector<std::string>& problems) {
    const auto pieces = root.GetComponentsInChildren<ObjectEraser>(true);
    // Only shown pieces register with the eraser; a hidden accepted piece wins nothing.
    const bool anyAccepted = std::any_of(pieces.begin(), pieces.end(), [](const ObjectEraser* piece) {
        return piece->_isAccept && piece->gameObject->ActiveInHierarchy();
    });
    if (!anyAccepted) problems.emplace_back("no shown ObjectEraser with _isAccept true");
    // Hidden and unaccepted pieces are checked as well, so one level may give several lines here.
    for (const ObjectEraser* piece : pieces) CheckPiece(*piece, problems);
}

void LevelChecker::CheckPiece(const ObjectEraser& piece, std::vector<std::string>& problems) {
    const Engine::GameObject& object = *piece.gameObject;
    const std::string name = "piece " + Quoted(NodeName(object));

    // The eraser maps brush points from the collider's bounds onto the whole
    // texture, and draws the picture centred at 100 pixels per unit: the two
    // areas must agree and nothing may turn them.
    std::shared_ptr<Engine::Texture2D> texture;
    const auto* renderer = object.GetComponent<Engine::SpriteRenderer>();
    if (!renderer) {
        problems.push_back(name + " has no SpriteRenderer");
    } else if (!renderer->sprite) {
        problems.push_back(name + " has no sprite");
    } else {
        const Engine::Sprite& sprite = *renderer->sprite;
        // An empty path means that no file was found for the sprite.
        const std::filesystem::path file = ResolveSprite(sprite.name);
        if (file.empty()) {
            problems.push_back(name + ": sprite " + Quoted(sprite.name) + " is missing");
            // Keeps CheckSpriteAssets from naming the same sprite again. Another piece using it
            // still gets its own line from this method.
            reportedSprites.insert(sprite.name);
        } else if (!(texture = LoadTexture(file)) || sprite.placeholder) {
            problems.push_back(name + ": texture " + Quoted(file.string()) + " cannot be read");
            // The texture may have loaded while the sprite is a placeholder. Clearing it skips the
            // area comparison below, which would rest on the wrong picture.
            texture = nullptr;
        } else {
            const Engine::Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
            // A sprite cut from part of a sheet fails, because brush points are mapped onto the
            // whole texture. The texture stays set, so the area is still compared.
            if (!(sprite.rect == whole))
                problems.push_back(name + ": its sprite covers " + Fixed(sprite.rect.width) + "x" +
                                   Fixed(sprite.rect.height) + " px at (" + Fixed(sprite.rect.x) + ", " +
                                   Fixed(sprite.rect.y) + "), not the whole " + std::to_string(texture->Width()) + "x" +
                                   std::to_string(texture->Height()) + " texture");
        }
    }

    const auto* collider = object.GetComponent<Engine::Collider2D>();
    if (!collider) {
        // Without a collider the method goes on to the rotation test, while a piece out of reach
        // ends it.
        problems.push_back(name + " has no collider");
    } else if (!CheckReachable(object, "piece", problems)) {
        return;
    } else if (texture) {
        const Engine::Vector3 centre = object.transform->Position();
        const Engine::Vector3 scale = object.transform->LossyScale();
        // At 100 pixels per unit, a texture 256 pixels wide at scale 1.5 spans 3.84 units, so
        // halfW is 1.92.
        const float halfW =
            static_cast<float>(texture->Width()) / ObjectEraser::PIXELS_PER_UNIT * std::fabs(scale.x) / 2;
        const float halfH =
            static_cast<float>(texture->Height()) / ObjectEraser::PIXELS_PER_UNIT * std::fabs(scale.y) / 2;
        const Engine::Rect expected{centre.x - halfW, centre.y - halfH, 2 * halfW, 2 * halfH};
        const Engine::Rect bounds = collider->Bounds();
        // Compares the four edges one by one, so a collider of the right size that is shifted off
        // the picture fails too.
        const bool matches = std::fabs(bounds.x - expected.x) <= BOUNDS_TOLERANCE &&
                             std::fabs(bounds.y - expected.y) <= BOUNDS_TOLERANCE &&
                             std::fabs(bounds.XMax() - expected.XMax()) <= BOUNDS_TOLERANCE &&
                             std::fabs(bounds.YMax() - expected.YMax()) <= BOUNDS_TOLERANCE;
        auto corners = [](const Engine::Rect& r) {
            return "(" + Fixed(r.x) + ", " + Fixed(r.y) + ")-(" + Fixed(r.XMax()) + ", " + Fixed(r.YMax()) + ")";
        };
        if (!matches)
            problems.push_back(name + ": collider bounds " + corners(bounds) + " differ from the sprite area " +
                               corners(expected));
    }

    // Each node's own rotation is tested, not the sum: a piece at -30 under a parent at 30 is
    // still reported. The climb stops at the nearest turned node, giving one line per piece.
    for (const Engine::Transform* node = object.transform; node; node = node->Parent()) {
        if (!Rotated(node->LocalRotation())) continue;
        problems.push_back(name + " is rotated (" + Quoted(NodeName(*node)) + " at " + Fixed(node->LocalRotation()) +
                           " degrees)");
        break;
    }
}

void LevelChecker::CheckSpriteAssets(const Engine::GameObject& root, std::vector<std::string>& problems) {
    // A missing picture would show as the magenta checker in play.
    for (const Engine::SpriteRenderer* renderer : root.GetComponentsInChildren<Engine::SpriteRenderer>(true)) {
        // A renderer with no sprite or an unnamed one has no file to look for, so it is not a
        // fault here.
        if (!renderer->sprite || renderer->sprite->name.empty()) continue;
        const std::string& spritePath = renderer->sprite->name;
        // The set is asked first, so a sprite already reported needs no further look-up.
        if (reportedSprites.count(spritePath) || !ResolveSprite(spritePath).empty()) continue;
        reportedSprites.insert(spritePath);
        problems.push_back("sprite " + Quoted(spritePath) + " (on " + Quoted(NodeName(*renderer->gameObject)) +
                           ") is missing");
    }
}

std::filesystem::path LevelChecker::ResolveSprite(const std::string& spritePath) {
    if (auto it = spriteFiles.find(spritePath); it != spriteFiles.end()) return it->second;
    std::filesystem::path file = Engine::Sprite::FindFile(spritePath);
    // An empty result is stored too. A picture added while the tool runs is therefore not noticed
    // until the cache is cleared.
    spriteFiles.emplace(spritePath, file);
    return file;
}

std::shared_ptr<Engine::Texture2D> LevelChecker::LoadTexture(const std::filesystem::path& file) {
    const std::string key = file.string();
    // A failed load is kept as a null pointer and is not tried again. Pieces that share a file
    // share one texture.
    if (auto it = textures.find(key); it != textures.end()) return it->second;
    auto texture = Engine::Texture2D::LoadFromFile(file);
    textures.emplace(key, texture);
    return texture;
}

void LevelChecker::ForgetFilesIfFoldersChanged() {
    const auto content = Engine::Resources::ContentDir();
    const auto cooked = Engine::Resources::CookedDir();
    // Both folders must be unchanged for the cache to hold, since the same sprite path may lead to
    // another file once either one moves.
    if (content == cachedContentDir && cooked == cachedCookedDir) return;
    cachedContentDir = content;
    cachedCookedDir = cooked;
    // The two caches go together: a texture is keyed by the file that the old folders led to.
    spriteFiles.clear();
    textures.clear();
}
