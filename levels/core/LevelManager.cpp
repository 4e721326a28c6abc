/*
 * Takes a level from set-up to win: Start prepares the scene, checkWin puts the question to the
 * mode's rule, and ShowSuccess switches to the winning picture. What differs by mode comes from
 * the row in ModeTable and the parts in modeStates, so no mode is named here. A missing row or
 * callback skips that step.
 */
#include "levels/core/LevelManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/device/Vibration.h"
#include "levels/core/LevelHost.h"
#include "levels/core/ModeTable.h"

using Engine::SetShown;

void LevelManager::Start() {
    SetShown(posEmoji, false);
    SetShown(iconSuccess, false);
    SetShown(success, false);
    SetShown(first, true);

    const ModeRules* rules = ModeTable::Find(mode);
    if (rules && rules->setup) rules->setup(*this);

    // The report comes after the mode's set-up: the controller may start the
    // draw hint (which needs the points) and clears the erase registry, which
    // this level's pieces fill only after it.
    if (LevelHost* host = LevelHost::Instance()) host->SetupLevel(this);

    PrepareCharacter();
}

void LevelManager::OnDestroy() {
    if (LevelHost* host = LevelHost::Instance()) host->LevelGone(this);
}

// Can be called repeatedly: a rule that still holds after the win ends at ShowSuccess's own check.
void LevelManager::checkWin(float dis) {
    const ModeRules* rules = ModeTable::Find(mode);
    if (rules && rules->isWon && rules->isWon(*this, dis)) ShowSuccess();
}

void LevelManager::ShowSuccess() {
    LevelHost* host = LevelHost::Instance();
    // A second report (two items arriving, a release after the win) does nothing.
    if (!host || !host->LevelInPlay()) return;

    if (host->VibrationOn()) Engine::Vibration::Vibrate(VIBRATE_MILLISECONDS);

    for (Engine::GameObject* object : listObjectRemove) SetShown(object, false);
    // Slots are numbered per part type, so a level using only slot 2 has null entries at 0 and 1.
    for (const auto& state : modeStates)
        if (state) state->HideOnSuccess();

    PlayCharacterWin();

    SetShown(posEmoji, true);
    SetShown(iconSuccess, true);
    SetShown(success, true);
    SetShown(first, false);

    // Runs once the success objects are shown. A part must not create another through State()
    // here: growing modeStates would invalidate this loop.
    for (const auto& state : modeStates)
        if (state) state->PlaceSuccess(*this, *host);

    host->PlaySoundWin();
    // No won flag is kept here, so the guard at the top relies on the host ending LevelInPlay
    // after this call.
    host->WinLevel(NEXT_DELAY);
}

void LevelManager::RegisterType() {
    // The character copy and modeStates are built at run time, so they are not registered.
    Engine::TypeRegistry::Register<LevelManager>("LevelManager")
        .Field("mode", &LevelManager::mode)
        .Field("typeEmoji", &LevelManager::typeEmoji)
        .Field("iconSuccess", &LevelManager::iconSuccess)
        .Field("posEmoji", &LevelManager::posEmoji)
        .Field("textQuest", &LevelManager::textQuest)
        .Field("first", &LevelManager::first)
        .Field("success", &LevelManager::success)
        .Field("listObjectRemove", &LevelManager::listObjectRemove)
        .Field("anim", &LevelManager::anim)  // Character
        .Method("ShowSuccess", &LevelManager::ShowSuccess)
        .Method("checkWin", &LevelManager::checkWin)
        .Method("ShowHintDraw", &LevelManager::ShowHintDraw)
        .Method("ShowHintDelete", &LevelManager::ShowHintDelete)
        .Method("ShowHintSearch", &LevelManager::ShowHintSearch)
        .Method("ShowHintXray", &LevelManager::ShowHintXray);
}
