#include "shell/ui/interface_types.h"

#include "engine/anim/skeleton_animation.h"
#include "engine/core/registry.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_snap.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/home/level_button.h"
#include "shell/home/menu_controller.h"
#include "shell/home/page_dots_layout.h"
#include "shell/popups/animation_popup.h"
#include "shell/popups/debug_game.h"
#include "shell/popups/fade_controller.h"
#include "shell/popups/language_buttons.h"
#include "shell/popups/popup_check_internet.h"
#include "shell/popups/popup_coming_soon.h"
#include "shell/popups/popup_settings.h"
#include "shell/popups/popup_timed_level.h"
#include "shell/popups/small_visuals.h"
#include "shell/ui/fx_end_game.h"
#include "shell/ui/level_timer.h"
#include "shell/ui/result_popup.h"
#include "shell/ui/skeleton_graphic.h"
#include "shell/ui/ui_controller.h"
#include "shell/ui/ui_effects.h"
#include "engine/gfx/particle_system.h"

using engine::Registry;

void RegisterShellInterfaceTypes() {
    engine::RegisterAnimTypes();
    Registry::Type<SkeletonGraphic>("SkeletonGraphic")
        .Base<engine::Graphic>()
        .Field("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset)
        .Field("initialSkinName", &SkeletonGraphic::initialSkinName)
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale)
        .Field("unscaledTime", &SkeletonGraphic::unscaledTime)
        .Field("unitScale", &SkeletonGraphic::unitScale);

    // ---- in-level interface ----
    Registry::Type<UIController>("UIController")
        .Field("UICanvas", &UIController::UICanvas)
        .Field("PopupSettings", &UIController::PopupSettings)
        .Field("PopupWin", &UIController::PopupWin)
        .Field("PopupIngame", &UIController::PopupIngame)
        .Field("PopupSlider", &UIController::PopupSlider)
        .Field("PopupUIHolder", &UIController::PopupUIHolder)
        .Field("PopupSpecial", &UIController::PopupSpecial)
        .Field("PopupSpeicalTime", &UIController::PopupSpeicalTime)
        .Field("PopupTimer", &UIController::PopupTimer)
        .Field("objConfetti", &UIController::objConfetti)
        .Field("fxEndGame", &UIController::fxEndGame)
        .Method("ConfigCanvas", &UIController::ConfigCanvas)
        .Method("RefreshPopup", &UIController::RefreshPopup)
        .Method("ShowPopupInGame", &UIController::ShowPopupInGame)
        .Method("ShowPopupWin", &UIController::ShowPopupWin)
        .Method("OnNextTapped", &UIController::OnNextTapped)
        .Method("OnNextLevelTapped", &UIController::OnNextLevelTapped)
        .Method("OnInGameNextTapped", &UIController::OnInGameNextTapped)
        .Method("ReplayLevel", &UIController::ReplayLevel)
        .Method("OnReplayTapped", &UIController::OnReplayTapped)
        .Method("OnMenuTapped", &UIController::OnMenuTapped)
        .Method("OnSpecialPlayTapped", &UIController::OnSpecialPlayTapped)
        .Method("ShowPopupSepcialLevel", &UIController::ShowPopupSepcialLevel);

    Registry::Type<LevelTimer>("LevelTimer")
        .Field("Idle", &LevelTimer::Idle)
        .Field("Action", &LevelTimer::Action)
        .Field("skeletonGraphic", &LevelTimer::skeletonGraphic)
        .Field("textTimer", &LevelTimer::textTimer)
        .Field("goWin", &LevelTimer::goWin)
        .Field("goFail", &LevelTimer::goFail)
        .Field("BG", &LevelTimer::BG)
        .Field("timeCount", &LevelTimer::timeCount)
        .Field("duration", &LevelTimer::duration)
        .Method("RefreshView", &LevelTimer::RefreshView)
        .Method("StopView", &LevelTimer::StopView)
        .Method("OnWin", &LevelTimer::OnWin)
        .Method("ShowWin", &LevelTimer::ShowWin)
        .Method("OnTimeOver", &LevelTimer::OnTimeOver)
        .Method("ReduceTimeCount", &LevelTimer::ReduceTimeCount)
        .Method("DisplayTime", &LevelTimer::DisplayTime);

    Registry::Record<FxEndGameInfor>("FxEndGameInfor")
        .Field("ParticalFX", &FxEndGameInfor::ParticalFX)
        .Field("soundFx", &FxEndGameInfor::soundFx);
    Registry::Type<CapybaraEndGame>("CapybaraEndGame")
        .Field("Cry", &CapybaraEndGame::Cry)
        .Field("Dance1", &CapybaraEndGame::Dance1)
        .Field("Dance2", &CapybaraEndGame::Dance2)
        .Field("skeletonGraphic", &CapybaraEndGame::skeletonGraphic)
        .Method("PlayAnim", &CapybaraEndGame::PlayAnim);
    Registry::Type<FxEndGame>("FxEndGame")
        .Field("ListFXWin", &FxEndGame::ListFXWin)
        .Field("ListFXLose", &FxEndGame::ListFXLose)
        .Field("objGlow", &FxEndGame::objGlow)
        .Field("BG", &FxEndGame::BG)
        .Field("capybaraEndGame", &FxEndGame::capybaraEndGame)
        .Field("audioSource", &FxEndGame::audioSource)
        .Method("PlayEndgame", &FxEndGame::PlayEndgame);

    Registry::Type<RandomAnimEndGame>("RandomAnimEndGame")
        .Field("btnNext", &RandomAnimEndGame::btnNext)
        .Field("btnReplay", &RandomAnimEndGame::btnReplay)
        .Field("contentEnd", &RandomAnimEndGame::contentEnd)
        .Field("comingSoon", &RandomAnimEndGame::comingSoon);
    Registry::Type<TitleCompletedLevel>("TitleCompletedLevel").Field("text", &TitleCompletedLevel::text);
    Registry::Type<ButtonReplay>("ButtonReplay")
        .Field("btnReplay", &ButtonReplay::btnReplay)
        .Field("noAds", &ButtonReplay::noAds)
        .Field("videoAds", &ButtonReplay::videoAds);
    Registry::Type<ButtonCheckMaxLevel>("ButtonCheckMaxLevel").Field("buttonSkip", &ButtonCheckMaxLevel::buttonSkip);

    Registry::Type<UiParticles>("UiParticles")
        .Base<engine::Graphic>()
        .Field("system", &UiParticles::system)
        .Field("sprites", &UiParticles::sprites)
        .Field("rasterSize", &UiParticles::rasterSize);
    Registry::Type<SpinForever>("SpinForever")
        .Field("degreesPerSecond", &SpinForever::degreesPerSecond)
        .Field("unscaledTime", &SpinForever::unscaledTime);
    Registry::Type<ResultBanner>("ResultBanner")
        .Field("ribbon", &ResultBanner::ribbon)
        .Field("title", &ResultBanner::title)
        .Field("winRibbon", &ResultBanner::winRibbon)
        .Field("loseRibbon", &ResultBanner::loseRibbon)
        .Field("winText", &ResultBanner::winText)
        .Field("loseText", &ResultBanner::loseText);

    // ---- home screen ----
    Registry::Type<MenuController>("MenuController")
        .Field("dynamicContent", &MenuController::dynamicContent)
        .Field("popupAdsUnlockLevel", &MenuController::popupAdsUnlockLevel)
        .Field("popupComingSoon", &MenuController::popupComingSoon)
        .Method("OnNormalLevelButtonLockClick", &MenuController::OnNormalLevelButtonLockClick)
        .Method("ShowPopupComingSoon", &MenuController::ShowPopupComingSoon)
        .Method("ClosePopupComingSoon", &MenuController::ClosePopupComingSoon);
    Registry::Type<LevelButton>("LevelButton")
        .Field("objLock", &LevelButton::objLock)
        .Field("objNotPlayYet", &LevelButton::objNotPlayYet)
        .Field("objSpecial", &LevelButton::objSpecial)
        .Field("objCommingSoon", &LevelButton::objCommingSoon)
        .Field("objIconLock", &LevelButton::objIconLock)
        .Field("imgLevel", &LevelButton::imgLevel)
        .Field("imgPreviewSpecialLevel", &LevelButton::imgPreviewSpecialLevel)
        .Field("txtLevel", &LevelButton::txtLevel)
        .Field("txtLevelSpecial", &LevelButton::txtLevelSpecial)
        .Method("OnClick", &LevelButton::OnClick)
        .Method("LoadToLevel", &LevelButton::LoadToLevel)
        .Method("OnNormalLevelButtonLockClick", &LevelButton::OnNormalLevelButtonLockClick)
        .Method("RefreshView", &LevelButton::RefreshView);
    Registry::Type<PageDotsLayout>("PageDotsLayout").Field("spacing", &PageDotsLayout::spacing);
    Registry::Type<ToggleLevel>("ToggleLevel")
        .Field("toggle", &ToggleLevel::toggle)
        .Field("BackGround", &ToggleLevel::BackGround)
        .Field("txtToggle", &ToggleLevel::txtToggle)
        .Method("OnToggleChanged", &ToggleLevel::OnToggleChanged);
    Registry::Type<PopupUnlockLevel>("PopupUnlockLevel")
        .Field("txtLevel", &PopupUnlockLevel::txtLevel)
        .Field("imgLevel", &PopupUnlockLevel::imgLevel)
        .Method("OnUnlock", &PopupUnlockLevel::OnUnlock)
        .Method("OnClose", &PopupUnlockLevel::OnClose);

    // ---- popups ----
    Registry::Type<AnimationPopup>("AnimationPopup")
        .Field("background", &AnimationPopup::background)
        .Field("content", &AnimationPopup::content)
        .Field("animationType", &AnimationPopup::animationType)
        .Field("backgroundEndAlpha", &AnimationPopup::backgroundEndAlpha)
        .Field("showDuration", &AnimationPopup::showDuration)
        .Field("showDelay", &AnimationPopup::showDelay)
        .Field("delayInitOnly", &AnimationPopup::delayInitOnly)
        .Field("destroyOnHide", &AnimationPopup::destroyOnHide)
        .Method("OnShow", &AnimationPopup::OnShow)
        .Method("OnHide", &AnimationPopup::OnHide);
    Registry::Type<FadeController>("FadeController").Field("fadingImage", &FadeController::fadingImage);
    Registry::Type<PopupSettings>("PopupSettings")
        .Field("goDebug", &PopupSettings::goDebug)
        .Field("goMenu", &PopupSettings::goMenu)
        .Field("imgSound", &PopupSettings::imgSound)
        .Field("imgMusic", &PopupSettings::imgMusic)
        .Field("imgVibrate", &PopupSettings::imgVibrate)
        .Field("sprSoundOn", &PopupSettings::sprSoundOn)
        .Field("sprSoundOff", &PopupSettings::sprSoundOff)
        .Field("sprMusicOn", &PopupSettings::sprMusicOn)
        .Field("sprMusicOff", &PopupSettings::sprMusicOff)
        .Field("sprVibrateOn", &PopupSettings::sprVibrateOn)
        .Field("sprVibrateOff", &PopupSettings::sprVibrateOff)
        .Method("OnMusicTapped", &PopupSettings::OnMusicTapped)
        .Method("OnSoundTapped", &PopupSettings::OnSoundTapped)
        .Method("OnVibrateTapped", &PopupSettings::OnVibrateTapped)
        .Method("OnCloseTapped", &PopupSettings::OnCloseTapped)
        .Method("OnMenuTapped", &PopupSettings::OnMenuTapped)
        .Method("UpdateViewSettings", &PopupSettings::UpdateViewSettings);
    Registry::Type<PopupSpecialLevel>("PopupSpecialLevel")
        .Field("txtLevel", &PopupSpecialLevel::txtLevel)
        .Field("imgPreview", &PopupSpecialLevel::imgPreview)
        .Method("OnPlayTapped", &PopupSpecialLevel::OnPlayTapped)
        .Method("OnCloseTapped", &PopupSpecialLevel::OnCloseTapped)
        .Method("OnRefuse", &PopupSpecialLevel::OnRefuse);
    Registry::Type<PopupComingSoon>("PopupComingSoon")
        .Field("AnimIdle", &PopupComingSoon::AnimIdle)
        .Field("AnimAction", &PopupComingSoon::AnimAction)
        .Field("skeletonGraphic", &PopupComingSoon::skeletonGraphic);
    Registry::Type<PopupCheckInternet>("PopupCheckInternet")
        .Field("timeOutCheck", &PopupCheckInternet::timeOutCheck)
        .Field("contentPopup", &PopupCheckInternet::contentPopup)
        .Field("contentLoading", &PopupCheckInternet::contentLoading)
        .Field("btnOk", &PopupCheckInternet::btnOk)
        .Method("ShowLoading", &PopupCheckInternet::ShowLoading)
        .Method("ReFresh", &PopupCheckInternet::ReFresh);
    Registry::Type<ButtonLanguage>("ButtonLanguage")
        .Field("objSelected", &ButtonLanguage::objSelected)
        .Field("language", &ButtonLanguage::language)
        .Method("OnClickLanguege", &ButtonLanguage::OnClickLanguege)
        .Method("SetLanguage", &ButtonLanguage::SetLanguage);
    Registry::Type<LangueController>("LangueController")
        .Field("ListImageSelected", &LangueController::ListImageSelected)
        .Method("DeSelectedImage", &LangueController::DeSelectedImage);
    Registry::Type<DebugGame>("DebugGame")
        .Field("inputField", &DebugGame::inputField)
        .Field("ListImage", &DebugGame::ListImage)
        .Field("ListText", &DebugGame::ListText)
        .Method("ShowUI", &DebugGame::ShowUI)
        .Method("UnlockAllLevel", &DebugGame::UnlockAllLevel)
        .Method("OnSelectLevel", &DebugGame::OnSelectLevel)
        .Method("ShowDebugView", &DebugGame::ShowDebugView);
    Registry::Type<PopupScale>("PopupScale").Field("ipadSize", &PopupScale::ipadSize);
    Registry::Record<UvRect>("UvRect")
        .Field("x", &UvRect::x)
        .Field("y", &UvRect::y)
        .Field("width", &UvRect::width)
        .Field("height", &UvRect::height);
    Registry::Type<RawImage>("RawImage")
        .Base<engine::Graphic>()
        .Field("texture", &RawImage::texture)
        .Field("uvRect", &RawImage::uvRect);
    Registry::Type<BackGroundEffect>("BackGroundEffect")
        .Field("rawImage", &BackGroundEffect::rawImage)
        .Field("_x", &BackGroundEffect::_x)
        .Field("_y", &BackGroundEffect::_y);
    Registry::Type<SpriteFade>("SpriteFade")
        .Field("spriteRenderer", &SpriteFade::spriteRenderer)
        .Field("_time", &SpriteFade::_time)
        .Field("actionCompleted", &SpriteFade::actionCompleted)
        .Method("DoFadeIn", &SpriteFade::DoFadeIn);
    Registry::Type<RateCapy>("RateCapy")
        .Field("AnimIdle", &RateCapy::AnimIdle)
        .Field("AnimAction", &RateCapy::AnimAction)
        .Field("skeletonGraphic", &RateCapy::skeletonGraphic)
        .Method("ActionRate", &RateCapy::ActionRate);
}
