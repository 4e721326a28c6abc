/*
 * Supplies the rules of X-ray levels and their blinking hint. The win test passes on every call,
 * so the decision lies with the caller: SuccessItem calls checkWin directly in this mode. No setup
 * function is assigned here.
 */
#include "levels/search/XrayMode.h"

#include "engine/core/ObjectInfo.h"
#include "engine/core/WeakRef.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/search/SearchState.h"

namespace {

// Runs for as long as the level (its owner) exists.
Engine::Routine BlinkVisibility(Engine::WeakRef<Engine::SpriteRenderer> renderer) {
    while (true) {
        co_await Engine::WaitForSeconds{LevelManager::HINT_BLINK_SECONDS};
        if (!renderer) co_return;
        // Flips the current state, so a visible sprite disappears after the first wait.
        renderer->SetEnabled(!renderer->IsEnabled());
    }
}

}  // namespace

void LevelManager::ShowHintXray() {
    const auto& removed = SearchState::Of(*this).listObjectRemove_Xray;
    // The hint uses the first object that HideOnSuccess would hide; an empty list or a null first
    // entry gives no hint.
    if (removed.empty() || !removed.front()) return;
    StartCoroutine(BlinkVisibility(Engine::ComponentOf<Engine::SpriteRenderer>(removed.front())));
}

ModeRules XrayMode::Rules() {
    ModeRules rules;
    rules.mode = GameMode::Xray;
    // The glass reports only once it has found the item.
    rules.isWon = [](LevelManager&, float) { return true; };
    rules.hint = [](LevelManager& level, LevelHost&) { level.ShowHintXray(); };
    rules.tool = ModeTool::XrayGlass;
    rules.panel = 3;
    return rules;
}
