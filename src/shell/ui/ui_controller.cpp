#include "shell/ui/ui_controller.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/gfx/camera.h"
#include "engine/ui/canvas.h"
#include "engine/util/log.h"
#include "kit/telemetry/zet_analytics.h"
#include "kit/telemetry/zet_level_tracking.h"
#include "shell/popups/fade_controller.h"
#include "shell/popups/popup_timed_level.h"
#include "shell/progress/user_data.h"
#include "shell/session/level_controller.h"
#include "shell/session/level_loader.h"
#include "shell/sound/sound_controller.h"
#include "shell/startup/level_setup.h"
#include "shell/startup/screen_type.h"
#include "shell/ui/ad_places.h"
#include "shell/ui/fx_end_game.h"

using namespace engine;
using ZetToolKit::LevelTrackingResult;

namespace {
void Show(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
LevelController* Session() { return LevelController::instance.get(); }
void SetCanPlay(bool on) {
    if (auto* lc = Session()) lc->IsCanPlay = on;
}
}  // namespace

void UIController::Awake() {
    if (instance && instance.get() != this) {
        Log::Warn("[UIController] a second interface canvas was created; keeping the first");
        SceneObject::Destroy(gameObject());
        return;
    }
    instance = this;
    SceneObject::DontDestroyOnLoad(gameObject());
}

void UIController::Start() {
    if (instance.get() != this) return;
    if (SoundController::instance) SoundController::instance->AddSoundForButtons(transform());
    ShellAds::ShowBanner();
}

void UIController::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void UIController::ConfigCanvas() {
    if (UICanvas) UICanvas->worldCamera = Camera::main.get();
}

void UIController::RefreshPopup() {
    Show(objConfetti, false);
    Show(PopupSettings, false);
    Show(PopupIngame, false);
    Show(PopupWin, false);
    Show(PopupSlider, false);
    Show(PopupUIHolder, false);
    Show(PopupSpecial, false);
    Show(PopupSpeicalTime, false);
    Show(PopupTimer, false);
}

namespace {
/// The running level scene's loader, as a number that stays unique after it is gone (0: none).
uint64_t RunningLoaderId() { return LevelLoader::instance ? LevelLoader::instance->InstanceId() : 0; }
}  // namespace

void UIController::ShowPopupInGame() {
    SetCanPlay(true);
    // The play of the scene still showing is over: whatever it reports from now on (a countdown, a delayed win
    // during the fade) must not advance the level again. The next level's scene starts a new play.
    endedLoaderId_ = RunningLoaderId();
    resultTaken_ = false;
    RefreshPopup();
    Show(PopupUIHolder, true);
    Show(PopupIngame, true);
}

bool UIController::TakeResult(LevelTrackingResult result) {
    uint64_t loader = RunningLoaderId();
    const char* why = nullptr;
    if (loader != 0 && loader == endedLoaderId_)
        why = "its play is over (the next level is being entered)";
    else if (resultTaken_ && resultLoaderId_ == loader)
        why = "this play already has its result";
    if (why) {
        Log::Info("[UIController] result '{}' ignored: {}", ZetToolKit::EnumUtils::ToString(result), why);
        return false;
    }
    resultTaken_ = true;
    resultLoaderId_ = loader;
    return true;
}

void UIController::ShowPopupWin(LevelTrackingResult levelTrackingResult) {
    if (!TakeResult(levelTrackingResult)) return;
    SetCanPlay(false);
    int n = UserData::SelectedLevel();
    LevelController* lc = Session();
    bool special = lc && n >= 1 && n <= lc->LevelCount() && lc->IsSpecialLevel(n - 1);
    Ref<UIController> self = this;
    ShellAds::ShowInterstitial(AdPlaces::ResultPopup(n, special), [self, levelTrackingResult] {
        if (!self) return;
        self->ShowResult(levelTrackingResult);
    });
}

void UIController::ShowResult(LevelTrackingResult levelTrackingResult) {
    LevelController* lc = Session();
    int selected = UserData::SelectedLevel();
    if (lc) {
        lc->totalLevelCompletedFromStart += 1;
        if (selected >= 1 && selected <= lc->LevelCount())
            lc->LogCustomLevelEnd(levelTrackingResult, lc->LevelID(selected - 1));
    }
    if (auto* analytics = ZetToolKit::ZetAnalytics::Instance()) analytics->CampaignLevelComplete();
    lastResultWin_ = levelTrackingResult != LevelTrackingResult::lose;
    RefreshPopup();
    SetCanPlay(false);
    Show(PopupUIHolder, true);
    Show(PopupWin, true);
    if (levelTrackingResult == LevelTrackingResult::win) Show(objConfetti, true);
    if (fxEndGame) fxEndGame->PlayEndgame(levelTrackingResult);
    if (lc) lc->UpdateLevel();
}

void UIController::OnNextTapped() {
    ShowPopupInGame();
    if (auto* lc = Session()) lc->LoadToNextLevel();
}

void UIController::OnNextLevelTapped() {
    LevelController* lc = Session();
    int n = UserData::SelectedLevel();
    // The level after the one just played is special: the offer decides whether it is played or passed over.
    if (lc && PopupSpecial && n >= 1 && n <= lc->LevelCount() && lc->IsSpecialLevel(n - 1)) {
        ShowPopupSepcialLevel();
        return;
    }
    OnNextTapped();
}

void UIController::OnInGameNextTapped() {
    int n = UserData::SelectedLevel();
    bool special = Session() && Session()->IsSpecialLevel();
    Ref<UIController> self = this;
    ShellAds::ShowRewardedVideo(AdPlaces::SkipLevel(n, special), [self] {
        if (!self) return;
        // A skip is this play's result: a result the level reported meanwhile has already advanced the level.
        if (!self->TakeResult(LevelTrackingResult::win)) return;
        if (auto* lc = Session()) {
            int selected = UserData::SelectedLevel();
            if (selected >= 1 && selected <= lc->LevelCount())
                lc->LogCustomLevelEnd(LevelTrackingResult::win, lc->LevelID(selected - 1));
        }
        if (auto* analytics = ZetToolKit::ZetAnalytics::Instance()) analytics->CampaignLevelComplete();
        if (auto* lc = Session()) lc->UpdateLevel();
        self->ShowPopupInGame();
        if (auto* lc = Session()) lc->LoadToNextLevel();
    });
}

void UIController::ReplayLevel() {
    int n = UserData::SelectedLevel();
    if (Session() && Session()->IsSpecialLevel()) {
        Ref<UIController> self = this;
        ShellAds::ShowRewardedVideo(AdPlaces::SpecialReplay(n), [self] {
            if (self) self->OnReplayTapped(UserData::SelectedLevel() - 1);
        });
        return;
    }
    OnReplayTapped(n - 1);
}

void UIController::OnReplayTapped(int level) {
    Ref<UIController> self = this;
    auto action = [self, level] {
        UserData::SelectedLevel(level);
        if (auto* lc = Session()) lc->LoadToNextLevel();
        if (self) self->ShowPopupInGame();
    };
    if (FadeController::instance)
        FadeController::instance->OnFadeInOut(action);
    else
        action();
}

void UIController::OnMenuTapped() {
    LevelSetup::HideIfExists();
    Ref<UIController> self = this;
    auto action = [self] {
        SceneManager::LoadScene(static_cast<int>(ScreenType::Home));
        LevelSetup::HideIfExists();
        if (!self) return;
        self->RefreshPopup();
        Show(self->PopupUIHolder, true);
        if (SoundController::instance) SoundController::instance->PlaySoundBG(SoundFX::Menu);
    };
    if (FadeController::instance)
        FadeController::instance->OnFadeInOut(action);
    else
        action();
}

void UIController::OnSpecialPlayTapped() {
    ShowPopupInGame();
    if (auto* lc = Session()) lc->LoadToNextLevel();
}

void UIController::ShowPopupSepcialLevel() { StartRoutine(CoShowPopupSpecial()); }

Routine UIController::CoShowPopupSpecial() {
    co_await EndOfFrame();
    Show(PopupSpecial, true);
    if (PopupSpecialLevel::instance) PopupSpecialLevel::instance->showSpecialPopup = true;
}
