#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "shell/Chapter.h"

namespace Engine {
class GameObject;
}

/// A chapter button of the menu: works out once per menu load, from the
/// stored progress, whether its chapter is locked or finished.
class ChapterItem : public Engine::Component {
public:
    static void RegisterType();

    bool isLock = true;
    Chapter type = Chapter::Cheating;
    Engine::GameObject* complete = nullptr;
    Engine::GameObject* unLockNow = nullptr;
    /// Stored chapter number at which the completion marker shows.
    std::int32_t levelMax = 0;
    /// Main-line number from which the chapter is open without an advertisement.
    std::int32_t levelRequiceUnlock = 0;

    void Start() override;

    /// Bound to the chapter button: a locked chapter opens the unlock popup.
    void loadChapter();
    /// The advertisement reward: the chapter opens for good, at its level 1.
    void UnLock();
};
