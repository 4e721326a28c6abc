/*
 * Makes the item follow the finger and reports to the level once it is close enough to the target.
 */
#include "levels/drag/ItemDrag.h"

#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Vector2.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"

void ItemDrag::Update() {
    const auto finger = Finger::FollowedPosition();
    if (!finger) return;
    const Engine::Vector3 p = *finger;
    transform->SetPosition({p.x, p.y + FINGER_OFFSET_Y, p.z});

    // A followed finger means a level is in play, so there is a host.
    LevelManager* level = LevelHost::Instance()->CurrentLevelManager();
    // Without a target the item still follows the finger but never reports.
    if (!level || !DragState::Of(*level).posSuccessDrag) return;
    const Engine::Vector3 item = transform->Position();
    const Engine::Vector3 target = DragState::Of(*level).posSuccessDrag->Position();
    // The lifted position is what counts: finger y 2.0 puts the item at 2.5, so a target at y 3.9
    // straight above is 1.4 away and reached.
    if (Engine::Vector2::Distance({item.x, item.y}, {target.x, target.y}) < REACH) {
        Engine::SetShown(this, false);
        level->checkWin(0.0f);
    }
}

void ItemDrag::RegisterType() { Engine::TypeRegistry::Register<ItemDrag>("ItemDrag"); }
