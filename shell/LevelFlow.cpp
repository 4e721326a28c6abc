#include "shell/LevelFlow.h"

#include <algorithm>

#include "analytics/ServerAnalytics.h"
#include "engine/anim/SkeletonData.h"
#include "engine/app/HeapTrim.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/log/Debug.h"
#include "engine/render/Sprite.h"
#include "engine/settings/PlayerPrefs.h"
#include "levels/core/LevelManager.h"
#include "levels/core/ModeTable.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"
#include "shell/ChapterTable.h"
#include "shell/GameManager.h"
#include "shell/LevelScene.h"

using Engine::GameObject;
using Engine::PlayerPrefs;

LevelFlow::LevelFlow(Engine::Component& owner, LevelScene& scene) : owner(owner), scene(scene) {}

LevelFlow::~LevelFlow() { LevelHost::ClearInstance(this); }

std::string LevelFlow::LevelPath(Chapter chapter, int level) {
    return std::string(ChapterTable::Of(chapter).folder) + "/Level" + std::to_string(level);
}

void LevelFlow::LogLevelEvent(const std::string& eventId) {
    Platform::AnalyticsService::LogEvent(eventId);
    Platform::GameAnalyticsService::NewDesignEvent(eventId);
}

Chapter LevelFlow::CurrentChapter() const {
    return GameManager::Instance ? GameManager::Instance->currentChapter : Chapter::Max;
}

int LevelFlow::LevelCount() const { return ChapterTable::Of(CurrentChapter()).levelCount; }

// Level progress for the server event log only (the analytics service gets
// no new events from it).
void LevelFlow::LogGameplay(int level, Analytics::GAMEPLAY_STATE state, bool closing, bool skipped) const {
    Analytics::GameplayExtras extras;
    extras.chapter = std::string(ChapterTable::Of(CurrentChapter()).folder);
    extras.hints = closing ? hintsThisAttempt : 0;
    extras.skipped = skipped;
    (void)Analytics::ServerAnalytics::LogAnalyticsGameplay(Analytics::DataGameplay{level, state}, extras, false);
}

void LevelFlow::Begin() {
    const std::string folder(ChapterTable::Of(CurrentChapter()).folder);
    currentLevel = StoredLevelToLoad();
    CreateLevel();
    LogLevelEvent(folder + "_" + std::to_string(currentLevel));
}

int LevelFlow::StoredLevelToLoad() const {
    const std::string key = GameManager::LevelKey(CurrentChapter());
    const int stored = PlayerPrefs::GetInt(key, 1);
    if (!PlayerPrefs::HasKey(key)) return stored;
    // A stored 0 or below (the menu's level jump can write one) has no
    // template and would fail at every start; above count + 1 would lose the
    // finished chapter. The stored value itself is left for the menu to read.
    const int last = LevelCount() + 1;
    const int level = std::clamp(stored, 1, last);
    if (level != stored) {
        Engine::Debug::LogWarning("stored " + key + " = " + std::to_string(stored) + " is outside 1.." +
                                  std::to_string(last) + "; loading level " + std::to_string(level));
    }
    return level;
}

void LevelFlow::SaveLevel() const { PlayerPrefs::SetInt(GameManager::LevelKey(CurrentChapter()), currentLevel); }

bool LevelFlow::CreateLevel() {
    const Chapter chapter = CurrentChapter();
    if (currentLevel > LevelCount()) {
        // A finished chapter (entered again, or Next tapped just before its
        // popup): there is no such level, so the popup leads back to the menu.
        Engine::Debug::Log("level " + std::to_string(currentLevel) + " is past the end of " +
                           std::string(ChapterTable::Of(chapter).folder) + ": showing the chapter-finished popup");
        scene.OfferWayBackToMenu();
        return false;
    }
    const std::string path = LevelPath(chapter, currentLevel);
    const auto source = Engine::Resources::Load(path);
    GameObject* level = source ? GameObject::Instantiate(*source) : nullptr;
    if (level && !level->GetComponent<LevelManager>()) {
        Engine::Debug::LogError("level template \"" + path + "\" has no LevelManager on its root");
        GameObject::Destroy(level);
        level = nullptr;
    }
    if (!level) {
        Engine::Debug::LogError("level template \"" + path +
                                "\" could not be loaded; offering the way back to the menu");
        scene.OfferWayBackToMenu();
        return false;
    }
    // The previous level (destroyed in this frame) takes its pictures with it.
    Engine::Sprite::ReleaseUnusedAtFrameEnd();
    // The level after this one, even when this one is won before the prefetch runs.
    owner.StartCoroutine("PrefetchNextLevel", PrefetchNextLevel(currentLevel + 1));
    return true;
}

Engine::Routine LevelFlow::PrefetchNextLevel(int next) {
    // Parse the next level (and decode its pictures) while this one is played,
    // so Next only copies it. Not in the frame that set this level up.
    co_await Engine::WaitForSeconds{PREFETCH_DELAY};
    // The previous level's pictures went with the switch; their pages go back now.
    Engine::HeapTrim::ReturnFreePages();
    const Chapter chapter = CurrentChapter();
    if (next > ChapterTable::Of(chapter).levelCount) co_return;
    const auto level = Engine::Resources::Load(LevelPath(chapter, next));
    if (!level) co_return;
    // Characters draw the pictures their skeleton names, not the template.
    std::vector<std::string> pictures = level->PicturePaths();
    for (const std::string& skeleton : level->FieldTexts("skeletonDataAsset"))
        for (std::string& picture : Engine::SkeletonData::AttachmentPaths(skeleton))
            if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
                pictures.push_back(std::move(picture));
    Engine::Sprite::DecodeAhead(pictures);
}

void LevelFlow::SetupLevel(LevelManager* level) {
    if (!level) return;
    levelManager = level;
    gameState = GameState::Playing;
    levelSkipped = false;
    hintsThisAttempt = 0;
    const int progress = PlayerPrefs::GetInt(GameManager::LevelKey(CurrentChapter()), 1);
    LogGameplay(currentLevel,
                currentLevel < progress ? Analytics::GAMEPLAY_STATE::REPLAY : Analytics::GAMEPLAY_STATE::START_LEVEL);
    scene.ShowLevelSetUp(*level, currentLevel);
}

void LevelFlow::WinLevel(float timeDelay) {
    if (levelSkipped) {
        Engine::Debug::Log("win of a skipped level ignored: progress was stored at the skip");
        return;
    }
    gameState = GameState::Win;
    scene.ShowWin(levelManager, timeDelay);

    const int levelMax = LevelCount();
    const int progress = PlayerPrefs::GetInt(GameManager::LevelKey(CurrentChapter()), 1);
    LogGameplay(currentLevel, Analytics::GAMEPLAY_STATE::WIN, /*closing=*/true);
    currentLevel = currentLevel + 1;
    if (currentLevel > progress) LogGameplay(currentLevel - 1, Analytics::GAMEPLAY_STATE::PASS_FIRSTTIME);
    if (currentLevel > levelMax) owner.StartCoroutine("showFinishChapper", FinishChapter(levelMax));
    else scene.CueNextButton();
    SaveLevel();
}

Engine::Routine LevelFlow::FinishChapter(int levelMax) {
    co_await Engine::WaitForSeconds{FINISH_CHAPTER_DELAY};
    // Not stored: the key keeps levelMax + 1.
    currentLevel = levelMax;
    scene.ShowCompleteChapterPopup();
}

void LevelFlow::MoveToNextLevel() {
    if (levelManager) GameObject::Destroy(levelManager->gameObject);
    levelManager = nullptr;

    LogLevelEvent(std::string(ChapterTable::Of(CurrentChapter()).folder) + "_" + std::to_string(currentLevel));
    CreateLevel();
}

bool LevelFlow::Skip() {
    if (levelSkipped) return false;
    // The level is left unsolved: the log's only LOSE, closing the attempt.
    if (gameState == GameState::Playing)
        LogGameplay(currentLevel, Analytics::GAMEPLAY_STATE::LOSE, /*closing=*/true, /*skipped=*/true);
    const int levelMax = LevelCount();
    currentLevel = currentLevel + 1;
    SaveLevel();
    levelSkipped = true;
    if (currentLevel <= levelMax) return true;
    owner.StartCoroutine("showFinishChapper", FinishChapter(levelMax));
    return false;
}

void LevelFlow::ShowHint() {
    if (!levelManager) return;
    const ModeRules* rules = ModeTable::Find(levelManager->mode);
    if (!rules || !rules->hint) return;
    if (LevelInPlay()) ++hintsThisAttempt;
    rules->hint(*levelManager, *this);
}

bool LevelFlow::LevelInPlay() const { return gameState == GameState::Playing && !levelSkipped; }
bool LevelFlow::LevelWon() const { return gameState == GameState::Win; }

void LevelFlow::LevelGone(const LevelManager* level) {
    if (levelManager == level) levelManager = nullptr;
}

GameObject* LevelFlow::PointTemplate() const { return scene.PointTemplate(); }
GameObject* LevelFlow::Tool(ModeTool tool) const { return scene.Tool(tool); }
void LevelFlow::HideOverlay(LevelOverlay overlay) { scene.HideOverlay(overlay); }
void LevelFlow::StartDragHint() { scene.StartDragHint(); }
bool LevelFlow::VibrationOn() const { return scene.VibrationOn(); }
void LevelFlow::PlaySoundWin() { scene.PlaySoundWin(); }
void LevelFlow::PlaySoundItems() { scene.PlaySoundItems(); }
void LevelFlow::PlaySoundMiss() { scene.PlaySoundMiss(); }
void LevelFlow::PlaySoundDot() { scene.PlaySoundDot(); }
void LevelFlow::PlaySoundWrong() { scene.PlaySoundWrong(); }
void LevelFlow::SetRubbing(float loudness) { scene.SetRubbing(loudness); }
