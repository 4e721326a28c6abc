#pragma once
#include "levels/core/LevelHost.h"

namespace Engine {
class GameObject;
}
class LevelManager;

/// What the level flow asks of the gameplay scene: show a level that has set
/// itself up, the win, the way back to the menu, and the scene's tools,
/// overlays and sounds a level reaches through LevelHost. The scene's
/// controller implements it; the flow keeps the level's state and progress.
class LevelScene {
public:
    /// Tool, panel, texts and buttons of a level just set up, then its tutorial.
    virtual void ShowLevelSetUp(LevelManager& level, int number) = 0;
    /// The win effects; the Next button follows `timeDelay` seconds later.
    virtual void ShowWin(LevelManager* level, float timeDelay) = 0;
    /// The Next button's animation, queued while the button is still hidden.
    virtual void CueNextButton() = 0;
    virtual void ShowCompleteChapterPopup() = 0;
    /// No level to play: everything hidden but the chapter-finished popup.
    virtual void OfferWayBackToMenu() = 0;

    virtual Engine::GameObject* PointTemplate() const = 0;
    virtual Engine::GameObject* Tool(ModeTool tool) const = 0;
    virtual void HideOverlay(LevelOverlay overlay) = 0;
    virtual void StartDragHint() = 0;
    virtual bool VibrationOn() const = 0;
    virtual void PlaySoundWin() = 0;
    virtual void PlaySoundItems() = 0;
    virtual void PlaySoundMiss() = 0;
    virtual void PlaySoundDot() = 0;
    virtual void PlaySoundWrong() = 0;
    virtual void SetRubbing(float loudness) = 0;

protected:
    LevelScene() = default;
    ~LevelScene() = default;
    LevelScene(const LevelScene&) = default;
    LevelScene& operator=(const LevelScene&) = default;
};
