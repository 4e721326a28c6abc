// The search and X-ray parts of the level controller: the slot layout, the
// search win rule and the handling of a found item.
#include <cstddef>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/WeakRef.h"
#include "engine/log/Debug.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/tween/Tweens.h"
#include "levels/core/LevelManager.h"
#include "levels/search/ItemSearch.h"
#include "shell/GameManager.h"

namespace {
/// Slot layouts exist for one to four items; other counts keep the template's places.
constexpr int MAX_LAID_OUT_SLOTS = 4;
constexpr float SLOT_SPACING = 2.0f;
}  // namespace

void LevelManager::SetupModeSearch() {
    if (!Destination) {
        Engine::Debug::LogWarning("search level \"" + gameObject->name + "\" has no Destination; items stay in place");
        return;
    }
    const int children = Destination->ChildCount();
    int count = 0;
    for (int i = 0; i < children; ++i) {
        Engine::Transform* slot = Destination->GetChild(i);
        slot->gameObject->SetActive(false);
        if (static_cast<std::size_t>(i) >= listObjectItem.size()) continue;
        if (Engine::GameObject* entry = listObjectItem[static_cast<std::size_t>(i)]) {
            if (auto* item = entry->GetComponent<ItemSearch>())
                item->index = i;
            else
                Engine::Debug::LogWarning("search item \"" + entry->name + "\" has no ItemSearch");
        }
        slot->gameObject->SetActive(true);
        ++count;
    }
    if (count < 1 || count > MAX_LAID_OUT_SLOTS) return;

    // Centred row two units apart: 1 -> 0; 2 -> -1, 1; 3 -> -2, 0, 2; 4 -> -3, -1, 1, 3.
    const float y = Destination->GetChild(0)->LocalPosition().y;
    for (int i = 0; i < count; ++i) {
        const float x = SLOT_SPACING * static_cast<float>(i) - static_cast<float>(count - 1);
        Destination->GetChild(i)->SetLocalPosition({x, y, 0.0f});
    }
}

bool LevelManager::CheckWinSearch() {
    // Found, not arrived: the first arrival after the last find wins.
    for (Engine::GameObject* entry : listObjectItem) {
        const ItemSearch* item = entry ? entry->GetComponent<ItemSearch>() : nullptr;
        if (!item || !item->done) return false;
    }
    return true;
}

void LevelManager::SuccessItem(ItemSearch* item) {
    if (!item) return;
    // Found once only.
    if (auto* collider = item->GetComponent<Engine::CircleCollider2D>()) collider->SetEnabled(false);
    if (GameManager::Instance) GameManager::Instance->PlaySoundItems();

    if (mode == GameMode::Xray) {
        checkWin(0);
        return;
    }
    if (mode != GameMode::Search) return;

    Engine::Transform* slot = Destination && item->index >= 0 && item->index < Destination->ChildCount()
                                  ? Destination->GetChild(item->index)
                                  : nullptr;
    if (!slot) {
        Engine::Debug::LogWarning("search item \"" + item->gameObject->name + "\" has no slot " +
                                  std::to_string(item->index) + "; checking the win where it is");
        checkWin(0);
        return;
    }
    Engine::Transform* node = item->transform;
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
