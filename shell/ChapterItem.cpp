/*
 * Shows one chapter as locked, open or complete, and opens it when chosen. Start works the state
 * out from the stored levels. loadChapter then either asks MenuManager for the unlock popup or
 * loads the game scene, and UnLock makes the opening lasting by storing level 1.
 */
#include "shell/ChapterItem.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Shown.h"
#include "engine/data/TypeRegistry.h"
#include "engine/settings/PlayerPrefs.h"
#include "shell/GameManager.h"
#include "shell/MenuManager.h"

using Engine::SetShown;

void ChapterItem::Start() {
    isLock = true;
    SetShown(complete, false);
    SetShown(unLockNow, true);

    const int stored = Engine::PlayerPrefs::GetInt(GameManager::LevelKey(type), 0);
    if (stored >= 1) {
        isLock = false;
        SetShown(unLockNow, false);
        // Complete needs an exact match: with levelMax 30, a stored 29 is only open and 30 is
        // complete.
        if (stored == levelMax) SetShown(complete, true);
        return;
    }
    // Far enough on the main line opens it without writing anything, so the
    // chapter still starts at its level 1 when entered.
    const int mainLine = Engine::PlayerPrefs::GetInt(GameManager::LevelKey(Chapter::Max), 0);
    // With levelRequiceUnlock 20, a main line at 19 leaves the chapter locked and 20 opens it. The
    // result is worked out afresh at each Start.
    if (mainLine >= levelRequiceUnlock) {
        isLock = false;
        SetShown(unLockNow, false);
    }
}

void ChapterItem::loadChapter() {
    if (isLock) {
        if (MenuManager::Instance) MenuManager::Instance->ShowPopupUnlockChapter(levelRequiceUnlock, this);
        return;
    }
    if (GameManager::Instance) {
        GameManager::Instance->PLaySoundButton();
        // Set before the load below, so the new scene finds the chosen chapter.
        GameManager::Instance->currentChapter = type;
    }
    Engine::SceneManager::LoadScene("GamePlay");
}

void ChapterItem::UnLock() {
    // Writes 1 over whatever level is stored, so calling it on a chapter in progress would reset
    // that progress.
    Engine::PlayerPrefs::SetInt(GameManager::LevelKey(type), 1);
    isLock = false;
    SetShown(unLockNow, false);
}

void ChapterItem::RegisterType() {
    Engine::TypeRegistry::Register<ChapterItem>("ChapterItem")
        // "type" names the component in scene data, so the chapter goes by "chapter" there.
        .Field("chapter", &ChapterItem::type)
        .Field("complete", &ChapterItem::complete)
        .Field("unLockNow", &ChapterItem::unLockNow)
        .Field("levelMax", &ChapterItem::levelMax)
        .Field("levelRequiceUnlock", &ChapterItem::levelRequiceUnlock)
        .Method("loadChapter", &ChapterItem::loadChapter)
        .Method("UnLock", &ChapterItem::UnLock);
}
