#pragma once

namespace Engine {
class GameObject;
}
class LevelManager;

/// A tool the game holds for a level's mode.
enum class ModeTool { None, DrawLine, EraseBrush, SearchGlass, XrayGlass };

/// Tutorial overlays that a level's tool takes away once the player uses it.
enum class LevelOverlay {
    EraseFirst,   // the first erase tutorial
    EraseSecond,  // the second erase tutorial
    SearchGlass,  // the magnifier tutorial
};

/// What a level needs from the game around it: whether a level is in play,
/// the report of a level set up and of a level won, the point template of
/// draw levels, the tools the game holds, and the overlays, sounds and
/// vibration setting a level uses. The gameplay controller implements it and
/// makes itself the instance when it wakes; a level never reaches further
/// into the game than this.
class LevelHost {
public:
    /// The current host; null outside the gameplay scene (tests, tools).
    static LevelHost* Instance();
    static void SetInstance(LevelHost* host);
    /// Forgets `host` if it is the current one (it is being destroyed).
    static void ClearInstance(const LevelHost* host);

    /// The current level is being played and can still be won (not won yet,
    /// and not skipped: a skipped chapter's last level stays on screen).
    virtual bool LevelInPlay() const = 0;
    /// The current level has been won; every tool stops.
    virtual bool LevelWon() const = 0;
    /// The level component in play, null between levels.
    virtual LevelManager* CurrentLevelManager() const = 0;
    /// The number of the level in play within its chapter.
    virtual int CurrentLevelNumber() const = 0;

    /// A level has prepared its mode and reports itself (before its pieces register).
    virtual void SetupLevel(LevelManager* level) = 0;
    /// A level is going away; the host stops pointing at it.
    virtual void LevelGone(const LevelManager* level) = 0;
    /// The level is won; the Next button follows `timeDelay` seconds later.
    virtual void WinLevel(float timeDelay) = 0;

    /// The template copied to each point of a draw level; null when the scene has none.
    virtual Engine::GameObject* PointTemplate() const = 0;
    /// The game's object for `tool`; null for ModeTool::None or when the scene has none.
    virtual Engine::GameObject* Tool(ModeTool tool) const = 0;
    virtual void HideOverlay(LevelOverlay overlay) = 0;
    /// The paid hint of a drag level: the game shows the gesture.
    virtual void StartDragHint() = 0;

    virtual bool VibrationOn() const = 0;
    virtual void PlaySoundWin() = 0;
    virtual void PlaySoundItems() = 0;
    /// The soft sound of a stroke that was taken and rejected, and of a glass over a wrong find.
    virtual void PlaySoundMiss() = 0;
    /// A draw point lit by the stroke passing it.
    virtual void PlaySoundDot() = 0;
    /// A rubbed decoy coming back: not that one.
    virtual void PlaySoundWrong() = 0;
    /// The rubbing sound's loudness, 0..1, set every frame while a piece is rubbed; 0 stops it.
    virtual void SetRubbing(float loudness) = 0;

protected:
    LevelHost() = default;
    ~LevelHost() = default;
    LevelHost(const LevelHost&) = default;
    LevelHost& operator=(const LevelHost&) = default;
};
