#include "levels/search/MoveGlass.h"

#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "levels/core/Finger.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"

void MoveGlass::Update() {
    const auto finger = Finger::FollowedPosition();
    if (!finger) return;
    const Engine::Vector3 p = *finger;
    // A followed finger means a level is in play, so there is a host.
    LevelHost* host = LevelHost::Instance();
    const LevelManager* level = host->CurrentLevelManager();

    const bool search = level && level->mode == GameMode::Search;
    // No smoothing: the glass sits at the finger in the same frame.
    if (search) transform->SetPosition({p.x + SEARCH_OFFSET_X, p.y + SEARCH_OFFSET_Y, p.z});
    else transform->SetPosition({p.x, p.y + XRAY_OFFSET_Y, p.z});

    host->HideOverlay(LevelOverlay::SearchGlass);
}

void MoveGlass::RegisterType() { Engine::TypeRegistry::Register<MoveGlass>("MoveGlass"); }
