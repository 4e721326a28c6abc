/*
 * Supplies the set-up, win test and hint of search levels, and the handling of a found item.
 * SetupSearch pairs items with slots by position and stores the slot number in each item.
 * SuccessItem later reads that number, flies the item into its slot and calls checkWin on landing.
 * SuccessItem also serves X-ray levels, which skip the flight. The lists and the slot parent come
 * from the level's SearchState.
 */
#include "levels/search/SearchMode.h"

#include <cstddef>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/WeakRef.h"
#include "engine/log/Debug.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "levels/core/LevelManager.h"
#include "levels/search/ItemSearch.h"
#include "levels/search/SearchState.h"

namespace {

/// Slot layouts exist for one to four items; other counts keep the template's places.
constexpr int MAX_LAID_OUT_SLOTS = 4;
constexpr float SLOT_SPACING = 2.0f;

void SetupSearch(LevelManager& level) {
    Engine::Transform* destination = SearchState::Of(level).Destination;
    if (!destination) {
        Engine::Debug::LogWarning("search level \"" + level.gameObject->name +
                                  "\" has no Destination; items stay in place");
        return;
    }
    const int children = destination->ChildCount();
    int count = 0;
    for (int i = 0; i < children; ++i) {
        Engine::Transform* slot = destination->GetChild(i);
        // Every slot starts hidden, so one past the end of the item list, or paired with a null
        // entry, stays hidden and uncounted.
        slot->gameObject->SetActive(false);
        if (static_cast<std::size_t>(i) >= SearchState::Of(level).listObjectItem.size()) continue;
        if (Engine::GameObject* entry = SearchState::Of(level).listObjectItem[static_cast<std::size_t>(i)]) {
            if (auto* item = entry->GetComponent<ItemSearch>()) item->index = i;
            else Engine::Debug::LogWarning("search item \"" + entry->name + "\" has no ItemSearch");
        }
        slot->gameObject->SetActive(true);
        ++count;
    }
    // Also guards GetChild(0) below, since a count of zero can mean that Destination has no
    // children.
    if (count < 1 || count > MAX_LAID_OUT_SLOTS) return;

    // Centred row two units apart: 1 -> 0; 2 -> -1, 1; 3 -> -2, 0, 2; 4 -> -3, -1, 1, 3.
    const float y = destination->GetChild(0)->LocalPosition().y;
    for (int i = 0; i < count; ++i) {
        // The term count - 1 is half the row's width only while SLOT_SPACING is 2, so the two must
        // change together. With three slots, the last has i = 2 and lands at 2 * 2 - 2 = 2.
        const float x = SLOT_SPACING * static_cast<float>(i) - static_cast<float>(count - 1);
        destination->GetChild(i)->SetLocalPosition({x, y, 0.0f});
    }
}

// A null entry or one without ItemSearch keeps the level unwon, while an empty list passes. The
// float argument is ignored.
bool IsSearchWon(LevelManager& level, float) {
    // Found, not arrived: the first arrival after the last find wins.
    for (Engine::GameObject* entry : SearchState::Of(level).listObjectItem) {
        const ItemSearch* item = entry ? entry->GetComponent<ItemSearch>() : nullptr;
        if (!item || !item->done) return false;
    }
    return true;
}

// Runs for as long as the level (its owner) exists.
Engine::Routine BlinkSortingOrder(Engine::WeakRef<Engine::SpriteRenderer> renderer) {
    while (true) {
        co_await Engine::WaitForSeconds{LevelManager::HINT_BLINK_SECONDS};
        // The renderer may be destroyed during the wait, so the reference is tested after each
        // resume and before it is used.
        if (!renderer) co_return;
        renderer->sortingOrder = renderer->sortingOrder == LevelManager::HINT_ORDER_LOW ? LevelManager::HINT_ORDER_HIGH
                                                                                        : LevelManager::HINT_ORDER_LOW;
    }
}

}  // namespace

void LevelManager::ShowHintSearch() {
    const auto& items = SearchState::Of(*this).listObjectItem;
    // The hint blinks the first listed item, whether or not it has been found already.
    if (items.empty() || !items.front()) return;
    StartCoroutine(BlinkSortingOrder(items.front()->GetComponent<Engine::SpriteRenderer>()));
}

void LevelManager::SuccessItem(ItemSearch* item) {
    if (!item) return;
    // Found once only.
    if (auto* collider = item->GetComponent<Engine::CircleCollider2D>()) collider->SetEnabled(false);
    if (LevelHost* host = LevelHost::Instance()) host->PlaySoundItems();

    if (mode == GameMode::Xray) {
        // The X-ray win test accepts every call, so this needs no flight or flag check first.
        checkWin(0);
        return;
    }
    if (mode != GameMode::Search) return;

    Engine::Transform* destination = SearchState::Of(*this).Destination;
    // GetChild is called only for an index from 0 to ChildCount() - 1. With three slots, index 3
    // gives a null slot, as does a missing Destination.
    Engine::Transform* slot = destination && item->index >= 0 && item->index < destination->ChildCount()
                                  ? destination->GetChild(item->index)
                                  : nullptr;
    if (!slot) {
        Engine::Debug::LogWarning("search item \"" + item->gameObject->name + "\" has no slot " +
                                  std::to_string(item->index) + "; checking the win where it is");
        checkWin(0);
        return;
    }
    Engine::Transform* node = item->transform;
    // Parenting comes before the tween because the move targets local zero, which is the slot's
    // own position only once the slot is the parent.
    node->SetParent(slot, true);
    // The sequence dies with the level (Next while the item is flying).
    Engine::WeakRef<LevelManager> self(this);
    Engine::Tweens::NewSequence()
        .Append(Engine::Tweens::DoScale(node, ITEM_SCALE, ITEM_SCALE_SECONDS))
        .Append(Engine::Tweens::DoLocalMove(node, Engine::Vector3::Zero(), ITEM_FLY_SECONDS))
        .AppendCallback([self] {
            if (LevelManager* level = self.Get()) level->checkWin(0);
        })
        .SetLink(gameObject);
}

ModeRules SearchMode::Rules() {
    ModeRules rules;
    rules.mode = GameMode::Search;
    rules.setup = &SetupSearch;
    rules.isWon = &IsSearchWon;
    rules.hint = [](LevelManager& level, LevelHost&) { level.ShowHintSearch(); };
    rules.tool = ModeTool::SearchGlass;
    rules.panel = 2;
    return rules;
}
