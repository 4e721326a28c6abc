/*
 * Gathers the registration of the game's component types into one entry point, which runs the ads,
 * services and analytics groups, then the two local helpers, then the level types. Nothing is
 * discovered automatically here: a new shell or effect component needs its header included and its
 * own call in a helper.
 */
#include "shell/GameTypes.h"

#include "ads/AdsTypes.h"
#include "analytics/AnalyticsTypes.h"
#include "services/ServicesTypes.h"
#include "shell/ChapterItem.h"
#include "shell/EscapeManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/LevelTypes.h"
#include "shell/MainPlayManager.h"
#include "shell/MenuManager.h"
#include "shell/ModeChip.h"
#include "shell/Splash.h"
#include "shell/VersionLabel.h"
#include "shell/effects/AnimationPopup.h"
#include "shell/effects/AutoFade.h"
#include "shell/effects/BoxGiftProcess.h"
#include "shell/effects/EffectCoin.h"
#include "shell/effects/EffectUpScore.h"
#include "shell/effects/Shining.h"
#include "shell/effects/ShowFps.h"
#include "shell/effects/TutorialHand.h"
#include "shell/effects/UILogin7Day.h"
#include "shell/privacy/PrivacyPopup.h"

namespace {
// No guard against repeats here or in the entry point, so a second pass calls each RegisterType
// again and every one of them has to tolerate that.
void RegisterShell() {
    GameManager::RegisterType();
    GamePlayManager::RegisterType();
    Splash::RegisterType();
    EscapeManager::RegisterType();
    MenuManager::RegisterType();
    ChapterItem::RegisterType();
    MainPlayManager::RegisterType();
    ModeChip::RegisterType();
    VersionLabel::RegisterType();
    PrivacyPopup::RegisterType();
}

void RegisterEffects() {
    AnimationPopup::RegisterType();
    Shining::RegisterType();
    TutorialHand::RegisterType();
    AutoFade::RegisterType();
    EffectCoin::RegisterType();
    EffectUpScore::RegisterType();
    ShowFps::RegisterType();
    UILogin7Day::RegisterType();
    BoxGiftProcess::RegisterType();
}

}  // namespace

void RegisterGameTypes() {
    RegisterAdsTypes();                   // the first scene holds the ad controller
    ZendrikSDK::RegisterServicesTypes();  // the SDK's start-up components
    Analytics::RegisterAnalyticsTypes();  // and the game-analytics starter
    RegisterShell();
    RegisterEffects();
    // Has to run before the first level loads: LevelFlow::CreateLevel destroys an instance whose
    // root lacks a LevelManager and offers the way back to the menu.
    RegisterLevelTypes();
}
