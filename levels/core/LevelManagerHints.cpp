/*
 * Plays the hints on what the level and the eraser already hold. Draw and erase pass the request
 * to their points or pieces, while search and X-ray start a blinking routine on the first entry of
 * their list.
 */
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/Point.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"

void LevelManager::ShowHintDraw() {
    int index = 0;
    for (Point* point : listPoint) {
        if (point) point->PlayAnim(index);
        // Advances past null entries too, so PlayAnim receives the point's place in listPoint.
        ++index;
    }
}

void LevelManager::ShowHintDelete() {
    if (!Eraser::Instance) return;
    for (ObjectEraser* piece : Eraser::Instance->objectErasers)
        if (piece) piece->showHint();
}

void LevelManager::ShowHintSearch() {
    if (listObjectItem.empty() || !listObjectItem.front()) return;
    // If the item has no SpriteRenderer, the routine starts with an empty reference and ends after
    // its first wait.
    StartCoroutine(BlinkSortingOrder(listObjectItem.front()->GetComponent<Engine::SpriteRenderer>()));
}

void LevelManager::ShowHintXray() {
    if (listObjectRemove_Xray.empty() || !listObjectRemove_Xray.front()) return;
    StartCoroutine(BlinkVisibility(listObjectRemove_Xray.front()->GetComponent<Engine::SpriteRenderer>()));
}

// Both blinks run for as long as the level (their owner) exists.
Engine::Routine LevelManager::BlinkSortingOrder(Engine::WeakRef<Engine::SpriteRenderer> renderer) {
    while (true) {
        co_await Engine::WaitForSeconds{HINT_BLINK_SECONDS};
        if (!renderer) co_return;
        // Any order other than 3 goes to 3 first: a sprite authored at 5 runs 5, 3, 7, 3, one step
        // each half second.
        renderer->sortingOrder = renderer->sortingOrder == HINT_ORDER_LOW ? HINT_ORDER_HIGH : HINT_ORDER_LOW;
    }
}

Engine::Routine LevelManager::BlinkVisibility(Engine::WeakRef<Engine::SpriteRenderer> renderer) {
    while (true) {
        co_await Engine::WaitForSeconds{HINT_BLINK_SECONDS};
        if (!renderer) co_return;
        // Flips whatever state the renderer is in, so a full off-and-on cycle takes one second.
        renderer->SetEnabled(!renderer->IsEnabled());
    }
}
