/*
 * Checks that the hint of a level has something visible to show, with one routine per game mode
 * picked by HintRule::Check. The routines read the built level and append lines to the caller's
 * problem list, which may already hold lines from other checks. Where a missing part is reported
 * by another check, they return without a word, so that one fault does not give two lines. Each
 * routine stops at its first fault and adds at most one line.
 */
#include "tools/levelcheck/HintRule.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/DrawState.h"
#include "levels/erase/HintObject.h"
#include "levels/erase/ObjectEraser.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/SearchState.h"

namespace {

// Closer than this, two pulsing points read as one.
constexpr float SAME_SPOT = 0.1f;
// Half the view in world units: with the origin in the middle, x runs from -3.6 to 3.6 and y from
// -6.4 to 6.4.
constexpr float HALF_VIEW_W = 3.6f;
constexpr float HALF_VIEW_H = 6.4f;

std::string HintQuoted(const Engine::GameObject& object) { return "\"" + object.name + "\""; }

// Searches hidden children as well (the true argument), because a marker may stay hidden until the
// hint is played. A sprite with an empty name does not count as a picture.
bool HasPicture(const Engine::GameObject& object) {
    for (const auto* renderer : object.GetComponentsInChildren<Engine::SpriteRenderer>(true))
        if (renderer->sprite && !renderer->sprite->name.empty()) return true;
    return false;
}

// Tests the object's position alone, not its extent: a wide picture centred at x = 3.7 counts as
// off screen even though part of it would show.
bool OnScreen(const Engine::GameObject& object) {
    const Engine::Vector3 at = object.transform->Position();
    return std::fabs(at.x) <= HALF_VIEW_W && std::fabs(at.y) <= HALF_VIEW_H;
}

void CheckDrawHint(const LevelManager& level, std::vector<std::string>& problems) {
    if (!DrawState::Of(level).hint || DrawState::Of(level).hint->ChildCount() == 0)
        return;  // reported by the draw checks
    const auto markers = DrawState::Of(level).hint->Children();
    if (markers.size() < 2) {
        problems.emplace_back("the draw hint pulses a single point: it needs two or more to show the stroke");
        return;
    }
    // Compares neighbours in child order, which is the stroke order. A stroke may therefore come
    // back to an earlier point, as a closed loop does, as long as two points in a row stay apart.
    for (std::size_t i = 1; i < markers.size(); ++i) {
        const Engine::Vector3 a = markers[i - 1]->Position();
        const Engine::Vector3 b = markers[i]->Position();
        // Depth is left out. Points at (1.00, 2.00) and (1.05, 2.00) are 0.05 apart and fail; a
        // gap of 0.2 passes.
        if (std::hypot(a.x - b.x, a.y - b.y) < SAME_SPOT) {
            problems.push_back("the draw hint's points " + std::to_string(i - 1) + " and " + std::to_string(i) +
                               " lie on one spot, so their order cannot be seen");
            return;
        }
    }
}

/// The object or one of its parents is hidden by the win (listed in listObjectRemove or `first`).
bool GoesWithTheWin(const LevelManager& level, const Engine::GameObject& object) {
    // Starts at the object itself and climbs to the root, since hiding a parent hides what is
    // below it. Listing any one ancestor is enough.
    for (const Engine::Transform* node = object.transform; node; node = node->Parent()) {
        const Engine::GameObject* o = node->gameObject;
        if (o == level.first) return true;
        for (const Engine::GameObject* listed : level.listObjectRemove)
            if (listed == o) return true;
    }
    return false;
}

void CheckEraseHint(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems) {
    const ObjectEraser* marked = nullptr;
    bool anyAccepted = false;
    for (const ObjectEraser* piece : root.GetComponentsInChildren<ObjectEraser>(true)) {
        // A hidden piece cannot stand in for a shown one, even if it is accepted and has a marker.
        if (!piece->_isAccept || !piece->gameObject->ActiveInHierarchy()) continue;
        anyAccepted = true;
        // Keeps the first marked piece in search order; the checks below look at that marker and
        // no other.
        if (piece->hintObject && !marked) marked = piece;
    }
    if (!anyAccepted) return;  // reported by the erase checks
    if (!marked) {
        problems.emplace_back("no accepted piece carries a hint marker (hintObject): the paid hint would show nothing");
        return;
    }
    const HintObject& hint = *marked->hintObject;
    const std::string name =
        "the hint marker " + HintQuoted(*hint.gameObject) + " of " + HintQuoted(*marked->gameObject);
    if (!hint._anim) {
        problems.push_back(name + " has no animator (_anim) to start");
        return;
    }
    // Comes after the animator test, so a marker lacking both is reported for the animator alone.
    if (!HasPicture(*hint.gameObject)) {
        problems.push_back(name + " has no picture to show");
        return;
    }
    const auto* collider = marked->GetComponent<Engine::Collider2D>();
    if (!collider) return;  // reported by the piece checks
    const Engine::Rect cover = collider->Bounds();
    const Engine::Vector3 at = hint.transform->Position();
    // The edges count as inside. The test uses the marker's position, so its picture may stick out
    // beyond the piece. The win test below is reached only when the place is right.
    if (at.x < cover.x || at.x > cover.XMax() || at.y < cover.y || at.y > cover.YMax())
        problems.push_back(name + " lies outside that piece, not over the cover that hides the answer");
    // A release stops the hand where it is: it would stay on the win screen.
    else if (!GoesWithTheWin(level, *hint.gameObject))
        problems.push_back(name + " is not hidden by the win (list it in listObjectRemove)");
}

void CheckSearchHint(const LevelManager& level, std::vector<std::string>& problems) {
    if (SearchState::Of(level).listObjectItem.empty() || !SearchState::Of(level).listObjectItem.front())
        return;  // reported by the search checks
    // Looks for the renderer on the item itself and not on its children, unlike HasPicture.
    const Engine::GameObject& first = *SearchState::Of(level).listObjectItem.front();
    const auto* renderer = first.GetComponent<Engine::SpriteRenderer>();
    if (!renderer || !renderer->sprite || renderer->sprite->name.empty())
        problems.push_back("the search hint blinks the first item " + HintQuoted(first) + ", which has no picture");
}

void CheckXrayHint(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems) {
    if (SearchState::Of(level).listObjectRemove_Xray.empty() || !SearchState::Of(level).listObjectRemove_Xray.front()) {
        problems.emplace_back("listObjectRemove_Xray has no first entry: the X-ray hint would blink nothing");
        return;
    }
    const Engine::GameObject& box = *SearchState::Of(level).listObjectRemove_Xray.front();
    const std::string name = "the X-ray hint blinks " + HintQuoted(box);
    const auto* renderer = box.GetComponent<Engine::SpriteRenderer>();
    if (!renderer || !renderer->sprite || renderer->sprite->name.empty()) {
        problems.push_back(name + ", which has no picture");
        return;
    }
    if (!box.ActiveInHierarchy() || !OnScreen(box)) {
        // Hidden wins over off screen when both are true, because the text depends on the active
        // state alone.
        problems.push_back(name + ", which is " + (box.ActiveInHierarchy() ? "off screen" : "hidden"));
        return;
    }
    // The blinking picture must be the container that holds the prize.
    const Engine::Vector3 centre = box.transform->Position();
    const Engine::Vector3 scale = box.transform->LossyScale();
    const Engine::Vector2 size = renderer->sprite->WorldSize();
    // The scale's sign is dropped so that a mirrored box keeps a positive size. A picture 2 by 1
    // units at scale (-1.5, 1.5) gives halfW 1.5 and halfH 0.75.
    const float halfW = size.x * std::fabs(scale.x) / 2, halfH = size.y * std::fabs(scale.y) / 2;
    bool anyShown = false;
    for (const ItemSearch* item : root.GetComponentsInChildren<ItemSearch>(true)) {
        if (!OnScreen(*item->gameObject)) continue;  // an item out of reach is the X-ray checks' fault
        anyShown = true;
        const Engine::Vector3 at = item->transform->Position();
        // One item whose position falls within the box is enough, and the edges count. Rotation is
        // not taken into account.
        if (std::fabs(at.x - centre.x) <= halfW && std::fabs(at.y - centre.y) <= halfH) return;
    }
    // With no item on screen nothing is added here, since that fault belongs to the X-ray checks.
    if (anyShown) problems.push_back(name + ", which does not hold the X-ray item");
}

}  // namespace

void HintRule::Check(const LevelManager& level, const Engine::GameObject& root, std::vector<std::string>& problems) {
    // For a Draw, Delete, Search or X-ray level this relies on the mode's own checks being run as
    // well, because the routines stay silent about parts those checks report.
    switch (level.mode) {
        case GameMode::Draw: CheckDrawHint(level, problems); break;
        case GameMode::Delete: CheckEraseHint(level, root, problems); break;
        case GameMode::Search: CheckSearchHint(level, problems); break;
        case GameMode::Xray: CheckXrayHint(level, root, problems); break;
        default: break;  // Drag: its item and target are the drag checks'
    }
}
