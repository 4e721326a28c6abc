#pragma once
#include <vector>

#include "levels/core/ModeState.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine
class LevelManager;

/// What search and X-ray levels keep: the hidden items and their row of
/// slots; for X-ray the objects hidden on success and the success spot, to
/// which the tick and the X-ray glass move.
class SearchState : public ModeState {
public:
    std::vector<Engine::GameObject*> listObjectItem;
    Engine::Transform* Destination = nullptr;
    std::vector<Engine::GameObject*> listObjectRemove_Xray;
    Engine::Transform* posSuccessXray = nullptr;

    void HideOnSuccess() override;
    void PlaceSuccess(LevelManager& level, LevelHost& host) override;

    static SearchState& Of(LevelManager& level);
    static const SearchState& Of(const LevelManager& level);
    /// The template fields, on LevelManager.
    static void RegisterFields();
};
