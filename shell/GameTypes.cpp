#include "shell/GameTypes.h"

#include "ads/AdsTypes.h"
#include "analytics/AnalyticsTypes.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelTypes.h"
#include "shell/EscapeManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/MainPlayManager.h"
#include "engine/anim/SkeletonData.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "shell/ChapterItem.h"
#include "shell/MenuManager.h"
#include "shell/Splash.h"
#include "shell/VersionLabel.h"
#include "shell/effects/AnimationPopup.h"
#include "shell/effects/AutoFade.h"
#include "shell/effects/BoxGiftProcess.h"
#include "shell/effects/EffectCoin.h"
#include "shell/effects/EffectUpScore.h"
#include "shell/effects/Shining.h"
#include "shell/effects/TutorialHand.h"
#include "shell/effects/ShowFps.h"
#include "shell/effects/UILogin7Day.h"
#include "services/ServicesTypes.h"

using Engine::TypeRegistry;

namespace {
void RegisterShell() {
    TypeRegistry::Register<GameManager>("GameManager")
        .Field("audioBG", &GameManager::audioBG)
        .Field("audioButton", &GameManager::audioButton)
        .Field("audioWin", &GameManager::audioWin)
        .Field("audioOutLevel", &GameManager::audioOutLevel)
        .Field("audioAchieved", &GameManager::audioAchieved)
        .Field("audioNext", &GameManager::audioNext)
        .Field("audioItems", &GameManager::audioItems)
        .Field("audioMiss", &GameManager::audioMiss)
        .Method("PlaySoundWin", &GameManager::PlaySoundWin)
        .Method("PLaySoundButton", &GameManager::PLaySoundButton)
        .Method("PlaySoundOutLevel", &GameManager::PlaySoundOutLevel)
        .Method("PlaySoundMiss", &GameManager::PlaySoundMiss)
        .Method("PlaySoundAchieved", &GameManager::PlaySoundAchieved)
        .Method("PlaySoundNext", &GameManager::PlaySoundNext)
        .Method("PlaySoundItems", &GameManager::PlaySoundItems)
        .Method("SetupSound", &GameManager::SetupSound)
        .Method("SetupMusic", &GameManager::SetupMusic)
        .Method("SetupVibrate", &GameManager::SetupVibrate);

    TypeRegistry::Register<GamePlayManager>("GamePlayManager")
        .Field("textLevel", &GamePlayManager::textLevel)
        .Field("textQuest", &GamePlayManager::textQuest)
        .Field("btnHint", &GamePlayManager::btnHint)
        .Field("btnSkip", &GamePlayManager::btnSkip)
        .Field("btnNext", &GamePlayManager::btnNext)
        .Field("fxWin", &GamePlayManager::fxWin)
        .Field("tutorial_lv1", &GamePlayManager::tutorial_lv1)
        .Field("tutorial_lv2", &GamePlayManager::tutorial_lv2)
        .Field("tutorial_lv3", &GamePlayManager::tutorial_lv3)
        .Field("tutorial_lv7", &GamePlayManager::tutorial_lv7)
        .Field("tutorial_lv8", &GamePlayManager::tutorial_lv8)
        .Field("tutorial_lv13", &GamePlayManager::tutorial_lv13)
        .Field("music", &GamePlayManager::music)
        .Field("sound", &GamePlayManager::sound)
        .Field("vibrate", &GamePlayManager::vibrate)
        .Field("musicOn", &GamePlayManager::musicOn)
        .Field("musicOff", &GamePlayManager::musicOff)
        .Field("soundOn", &GamePlayManager::soundOn)
        .Field("soundOff", &GamePlayManager::soundOff)
        .Field("vibrateOn", &GamePlayManager::vibrateOn)
        .Field("vibrateOff", &GamePlayManager::vibrateOff)
        .Field("settingAnimator", &GamePlayManager::settingAnimator)
        .Field("hintObject", &GamePlayManager::hintObject)
        .Field("fx_emoji", &GamePlayManager::fx_emoji)
        .Field("listMaterialEmoji", &GamePlayManager::listMaterialEmoji)
        .Field("modeDraw_Line", &GamePlayManager::modeDraw_Line)
        .Field("modeDelete_Erase", &GamePlayManager::modeDelete_Erase)
        .Field("modeSearch_Glass", &GamePlayManager::modeSearch_Glass)
        .Field("modeXray_Glass", &GamePlayManager::modeXray_Glass)
        .Field("modeDrag_Tut", &GamePlayManager::modeDrag_Tut)
        .Field("listUIMode", &GamePlayManager::listUIMode)
        .Field("popupCompleteChapter", &GamePlayManager::popupCompleteChapter)
        .Field("listAvatarChapter", &GamePlayManager::listAvatarChapter)
        .Field("avatarChapter", &GamePlayManager::avatarChapter)
        .Field("textChapter", &GamePlayManager::textChapter)
        .Method("ClickButtonNext", &GamePlayManager::ClickButtonNext)
        .Method("ShowButtonNext", &GamePlayManager::ShowButtonNext)
        .Method("ClickButtonHint", &GamePlayManager::ClickButtonHint)
        .Method("ClickButtonSkip", &GamePlayManager::ClickButtonSkip)
        .Method("ClickButtonSetting", &GamePlayManager::ClickButtonSetting)
        .Method("ButtonMusic", &GamePlayManager::ButtonMusic)
        .Method("ButtonSound", &GamePlayManager::ButtonSound)
        .Method("ButtonVibrate", &GamePlayManager::ButtonVibrate)
        .Method("ClickButtonMenu", &GamePlayManager::ClickButtonMenu)
        .Method("ClickButtonCompleteChapter", &GamePlayManager::ClickButtonCompleteChapter)
        .Method("ShowPopRateUs", &GamePlayManager::ShowPopRateUs)
        .Method("ClosePopRate", &GamePlayManager::ClosePopRate)
        .Method("Rate_Star", &GamePlayManager::Rate_Star)
        .Method("OpenPopupQuit", &GamePlayManager::OpenPopupQuit)
        .Method("ClosePopupQuit", &GamePlayManager::ClosePopupQuit)
        .Method("QuitGame", &GamePlayManager::QuitGame)
        .Method("CheckCheat", &GamePlayManager::CheckCheat)
        .Method("Hacklevel", &GamePlayManager::Hacklevel)
        .Method("Cheat", &GamePlayManager::Cheat)
        .Method("ClickVibration", &GamePlayManager::ClickVibration)
        .Method("CompleteChapter", &GamePlayManager::CompleteChapter)
        .Method("ShowPopupUnlockChapter", &GamePlayManager::ShowPopupUnlockChapter)
        .Method("CLickButtonLaterChapter", &GamePlayManager::CLickButtonLaterChapter)
        .Method("HideCommingSoon", &GamePlayManager::HideCommingSoon)
        .Method("ShowEmoji", &GamePlayManager::ShowEmoji)
        .Method("CheckHintTut", &GamePlayManager::CheckHintTut)
        .Method("ShowHintSuccess", &GamePlayManager::ShowHintSuccess)
        .Method("SetupMusicSetting", &GamePlayManager::SetupMusicSetting)
        .Method("SetupSoundSetting", &GamePlayManager::SetupSoundSetting)
        .Method("SetupVibrateSetting", &GamePlayManager::SetupVibrateSetting);

    TypeRegistry::Register<Splash>("Splash")
        .Field("timeJump", &Splash::timeJump)
        .Field("sliderLoading", &Splash::sliderLoading)
        .Field("fx1", &Splash::fx1);
    TypeRegistry::Register<EscapeManager>("EscapeManager").Field("currentPopup", &EscapeManager::currentPopup);
    TypeRegistry::Register<MenuManager>("MenuManager")
        .Field("popupUnlock", &MenuManager::popupUnlock)
        .Field("iconModePopupUnlock", &MenuManager::iconModePopupUnlock)
        .Field("textPopupUnlock", &MenuManager::textPopupUnlock)
        .Field("titlePopupUnlock", &MenuManager::titlePopupUnlock)
        .Field("lockedPopupUnlock", &MenuManager::lockedPopupUnlock)
        .Field("unlockedPopupUnlock", &MenuManager::unlockedPopupUnlock)
        .Field("iconChapter", &MenuManager::iconChapter)
        .Field("popupSetting", &MenuManager::popupSetting)
        .Field("musicOn", &MenuManager::musicOn)
        .Field("musicOff", &MenuManager::musicOff)
        .Field("soundOn", &MenuManager::soundOn)
        .Field("soundOff", &MenuManager::soundOff)
        .Field("vibrateOn", &MenuManager::vibrateOn)
        .Field("vibrateOff", &MenuManager::vibrateOff)
        .Field("anim", &MenuManager::anim)
        .Field("parentC", &MenuManager::parentC)
        .Field("dropTest", &MenuManager::dropTest)
        .Field("levelTest", &MenuManager::levelTest)
        .Field("panelLevelTest", &MenuManager::panelLevelTest)
        .Method("ClickButtonTapToStart", &MenuManager::ClickButtonTapToStart)
        .Method("ClickButtonSetting", &MenuManager::ClickButtonSetting)
        .Method("ClickButtonCloseSetting", &MenuManager::ClickButtonCloseSetting)
        .Method("ButtonMusic", &MenuManager::ButtonMusic)
        .Method("ButtonSound", &MenuManager::ButtonSound)
        .Method("ButtonVibrate", &MenuManager::ButtonVibrate)
        .Method("ClickButtonSelectChapter", &MenuManager::ClickButtonSelectChapter)
        .Method("ClocePopupUnlockChapter", &MenuManager::ClocePopupUnlockChapter)
        .Method("WatchAdsUnlockChapter", &MenuManager::WatchAdsUnlockChapter)
        .Method("PlayUnlockedChapter", &MenuManager::PlayUnlockedChapter)
        .Method("goLevelTest", &MenuManager::goLevelTest);
    TypeRegistry::Register<ChapterItem>("ChapterItem")
        // "type" names the component in scene data, so the chapter goes by "chapter" there.
        .Field("chapter", &ChapterItem::type)
        .Field("complete", &ChapterItem::complete)
        .Field("unLockNow", &ChapterItem::unLockNow)
        .Field("levelMax", &ChapterItem::levelMax)
        .Field("levelRequiceUnlock", &ChapterItem::levelRequiceUnlock)
        .Method("loadChapter", &ChapterItem::loadChapter)
        .Method("UnLock", &ChapterItem::UnLock);
    TypeRegistry::Register<MainPlayManager>("MainPlayManager")
        .Method("ClickButtonMenu", &MainPlayManager::ClickButtonMenu);
    TypeRegistry::Register<VersionLabel>("VersionLabel").Field("prefix", &VersionLabel::prefix);
}

void RegisterEffects() {
    TypeRegistry::Register<AnimationPopup>("AnimationPopup")
        .Field("typeShowPopup", &AnimationPopup::typeShowPopup)
        .Field("typeHidePopup", &AnimationPopup::typeHidePopup)
        .Field("timeExtra", &AnimationPopup::timeExtra)
        .Method("Show", &AnimationPopup::Show)
        .Method("Hide", &AnimationPopup::Hide);
    TypeRegistry::Register<Shining>("Shining")
        .Field("width", &Shining::width)
        .Field("shiningTime", &Shining::shiningTime);
    TypeRegistry::Register<TutorialHand>("TutorialHand")
        .Field("gesture", &TutorialHand::gesture)
        .Field("speed", &TutorialHand::speed)
        .Field("pause", &TutorialHand::pause);
    TypeRegistry::Register<AutoFade>("AutoFade")
        .Field("delayFade", &AutoFade::delayFade)
        .Field("delayDefauft", &AutoFade::delayDefauft);
    TypeRegistry::Register<EffectCoin>("EffectCoin");
    TypeRegistry::Register<EffectUpScore>("EffectUpScore");
    TypeRegistry::Register<ShowFps>("ShowFps");
    TypeRegistry::Register<UILogin7Day>("UILogin7Day");
    TypeRegistry::Register<BoxGiftProcess>("BoxGiftProcess");
}

}  // namespace

void RegisterGameTypes() {
    RegisterAdsTypes();  // the first scene holds the ad controller
    ZendrikSDK::RegisterServicesTypes();  // the SDK's start-up components
    Analytics::RegisterAnalyticsTypes();  // and the game-analytics starter
    RegisterShell();
    RegisterEffects();
    RegisterLevelTypes();
}
