/*
 * Holds search and X-ray data beside LevelManager rather than in it. Of fetches that state for a
 * level, and RegisterFields publishes its members as fields of LevelManager. HideOnSuccess and
 * PlaceSuccess use only the X-ray members.
 */
#include "levels/search/SearchState.h"

#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "levels/core/LevelHost.h"
#include "levels/core/LevelManager.h"

void SearchState::HideOnSuccess() {
    for (Engine::GameObject* object : listObjectRemove_Xray) Engine::SetShown(object, false);
}

void SearchState::PlaceSuccess(LevelManager& level, LevelHost& host) {
    // Without a success spot, the icon and the glass both stay where they are.
    if (!posSuccessXray) return;
    const Engine::Vector3 spot = posSuccessXray->Position();
    if (level.iconSuccess) level.iconSuccess->SetPosition(spot);
    if (Engine::GameObject* glass = host.Tool(ModeTool::XrayGlass)) Engine::TransformOf(glass)->SetPosition(spot);
}

SearchState& SearchState::Of(LevelManager& level) { return level.State<SearchState>(); }
const SearchState& SearchState::Of(const LevelManager& level) { return level.State<SearchState>(); }

void SearchState::RegisterFields() {
    (void)LevelManager::StateSlot<SearchState>();
    // Each accessor returns a reference, so access reaches the state's own member and not a copy.
    // The strings are independent of the C++ names: renaming a member does not rename its field.
    Engine::TypeRegistry::Extend<LevelManager>()
        .FieldAt(
            "listObjectRemove_Xray", [](LevelManager & level) -> auto& { return Of(level).listObjectRemove_Xray; })
        .FieldAt(
            "posSuccessXray", [](LevelManager & level) -> auto& { return Of(level).posSuccessXray; })
        .FieldAt(
            "listObjectItem", [](LevelManager & level) -> auto& { return Of(level).listObjectItem; })
        .FieldAt(
            "Destination", [](LevelManager & level) -> auto& { return Of(level).Destination; });
}
