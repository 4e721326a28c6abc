/*
 * Turns a trigger contact into a game event chosen by the other collider's tag. A wrong tag plays
 * the miss sound at most, and only while the level is in play. An item tag marks the ItemSearch
 * found, shows its sprite and hands it to the current LevelManager.
 */
#include "levels/search/CheckMask.h"

#include "engine/core/ObjectInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/search/ItemSearch.h"

void CheckMask::OnTriggerEnter2D(Engine::Collider2D* other) {
    if (other && other->CompareTag(WRONG_TAG)) {
        if (LevelHost* host = LevelHost::Instance(); host && host->LevelInPlay()) host->PlaySoundMiss();
        return;
    }
    if (!other || !other->CompareTag(ITEM_TAG)) return;
    auto* item = other->GetComponent<ItemSearch>();
    if (!item) {
        Engine::Debug::LogWarning("\"" + Engine::NameOf(other->gameObject) + "\" is tagged " + ITEM_TAG +
                                  " but has no ItemSearch; ignored");
        return;
    }
    // Must be set before SuccessItem, which can call checkWin at once, and IsSearchWon reads this
    // flag.
    item->done = true;
    // Items hidden by a disabled renderer show up once found.
    if (auto* renderer = other->GetComponent<Engine::SpriteRenderer>()) renderer->SetEnabled(true);
    if (LevelHost* host = LevelHost::Instance())
        if (LevelManager* level = host->CurrentLevelManager()) level->SuccessItem(item);
}

void CheckMask::RegisterType() { Engine::TypeRegistry::Register<CheckMask>("CheckMask"); }
